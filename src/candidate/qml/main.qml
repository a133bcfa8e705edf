import QtQuick 2.15

// The preedit and candidate window. Context objects set by the controller:
//   mainModel  - what to show (texts, candidates, flags)
//   mainSkin   - how to show it (images, margins, fonts, colours, positions)
//   mainCtrl   - where user actions go (selectCandidate, getPrevPage, getNextPage, popupMenu)
//   mainWidget - the top-level window, moved by dragging
// The root item's size is the window's size; it is recomputed whenever the model says the
// content may have changed size.
Rectangle {
    id: mainWindow
    objectName: "mainWindowQml"

    visible: mainModel.showTips || mainModel.showPreedit || mainModel.showLookupTable
    color: "transparent"
    border.color: "#0080FF"
    border.width: mainSkin.inputBackImg === "" ? 1 : 0

    readonly property bool tipsOnly: mainModel.showTips && !mainModel.showPreedit
                                     && !mainModel.showLookupTable
    readonly property int textPixelSize: pixelSizeOr(mainSkin.fontSize, 13)
    readonly property int candPixelSize: mainSkin.candFontSize !== 0
                                         ? pixelSizeOr(mainSkin.candFontSize, textPixelSize)
                                         : textPixelSize

    function pixelSizeOr(size, fallback) {
        return size > 0 ? size : fallback
    }

    function tileMode(name) {
        if (name === "Repeat")
            return BorderImage.Repeat
        if (name === "Round")
            return BorderImage.Round
        return BorderImage.Stretch
    }

    // The candidate colours as the markup names them: converted once per skin, not three
    // times per candidate on every page.
    readonly property string indexColorName: "" + mainSkin.indexColor
    readonly property string firstCandColorName: "" + mainSkin.firstCandColor
    readonly property string otherColorName: "" + mainSkin.otherColor

    // Rich text of one candidate: coloured label, coloured word, two spaces of gap. Labels
    // and words are text, not markup: a candidate such as "<" or "&" shows as itself.
    function candidateHtml(label, text, highlighted) {
        var textColor = highlighted ? firstCandColorName : otherColorName
        return "<font color='" + indexColorName + "'>" + escaped(label) + "</font>"
                + "<font color='" + textColor + "'>" + escaped(text) + "</font>&nbsp;&nbsp;"
    }

    function escaped(s) {
        // Nearly every candidate holds none of the three: then no copies are made.
        if (s.indexOf("&") < 0 && s.indexOf("<") < 0 && s.indexOf(">") < 0)
            return s
        return s.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
    }

    // Positive x: left edge x pixels in from the left; negative: right edge -x pixels in from
    // the right; 0: left where it is. The same for y with top and bottom.
    function place(item, x, y) {
        item.anchors.left = undefined
        item.anchors.right = undefined
        item.anchors.top = undefined
        item.anchors.bottom = undefined
        item.anchors.leftMargin = 0
        item.anchors.rightMargin = 0
        item.anchors.topMargin = 0
        item.anchors.bottomMargin = 0
        if (x > 0) {
            item.anchors.left = mainWindow.left
            item.anchors.leftMargin = x
        } else if (x < 0) {
            item.anchors.right = mainWindow.right
            item.anchors.rightMargin = -x
        }
        if (y > 0) {
            item.anchors.top = mainWindow.top
            item.anchors.topMargin = y
        } else if (y < 0) {
            item.anchors.bottom = mainWindow.bottom
            item.anchors.bottomMargin = -y
        }
    }

    // By default the candidates start below the preedit line. With neither preedit nor aux on
    // show (fcitx5 puts the preedit into the application by default) they move up to the top
    // margin instead of sitting under an empty band. The test is on the value, not on who set
    // it: the default derived below is written into the skin holder, and a scene loaded again
    // on the same holder reads it back as if the skin had given it.
    function candidateTop() {
        var top = mainSkin.outputCandPosY
        if (mainModel.showPreedit || mainModel.showTips
                || Math.abs(top - (inputString.height + mainSkin.marginTop)) >= 1)
            return top
        return mainSkin.marginTop
    }

    // The top the lists were last placed at: a size update places them again only when it
    // changed, not on every page.
    property int placedCandTop: -1

    function placeCandidates(always) {
        var top = candidateTop()
        if (!always && top === placedCandTop)
            return
        placedCandTop = top
        place(horizontal, mainSkin.outputCandPosX, top)
        place(vertical, mainSkin.outputCandPosX, top)
        // Left unplaced, a list keeps the y of its last anchoring: 0 is the window's edge.
        if (top === 0) {
            horizontal.y = 0
            vertical.y = 0
        }
    }

    function placeAll() {
        place(inputString, mainSkin.inputStringPosX, mainSkin.inputStringPosY)
        placeCandidates(true)
        place(prev_page, mainSkin.backArrowPosX, mainSkin.backArrowPosY)
        place(next_page, mainSkin.forwardArrowPosX, mainSkin.forwardArrowPosY)
    }

    // Positions the skin leaves at 0 get defaults derived from the margins and the items'
    // sizes; they are written back so that the size rules below read the same numbers.
    function deriveDefaults() {
        if (mainSkin.inputStringPosX === 0)
            mainSkin.inputStringPosX = mainSkin.marginLeft
        if (mainSkin.inputStringPosY === 0)
            mainSkin.inputStringPosY = mainSkin.marginTop
        if (mainSkin.outputCandPosX === 0)
            mainSkin.outputCandPosX = mainSkin.marginLeft
        if (mainSkin.outputCandPosY === 0)
            mainSkin.outputCandPosY = inputString.height + mainSkin.marginTop
        if (mainSkin.backArrowPosX === 0)
            mainSkin.backArrowPosX = -prev_page.width - next_page.width - 5 - 10
        if (mainSkin.backArrowPosY === 0)
            mainSkin.backArrowPosY = mainSkin.inputStringPosY
        if (mainSkin.forwardArrowPosX === 0)
            mainSkin.forwardArrowPosX = -next_page.width - 10
        if (mainSkin.forwardArrowPosY === 0)
            mainSkin.forwardArrowPosY = mainSkin.inputStringPosY
    }

    function updateSize() {
        // What is on show decides where the candidates start.
        placeCandidates(false)
        // Positioners lay out lazily; the size rules need the row and column measured now.
        horizontal.forceLayout()
        vertical.forceLayout()
        // Text measures in fractions of a pixel; the window is whole pixels and must not clip.
        if (tipsOnly) {
            mainWindow.width = Math.ceil(tipsString.width + 10)
            mainWindow.height = Math.ceil(tipsString.height + 10)
            return
        }
        var size = {
            "width": mainSkin.marginLeft,
            "extraWidth": 0,
            "height": mainSkin.marginTop,
            "extraHeight": 0
        }
        if (mainModel.showTips) {
            size.width = Math.max(size.width, tipsString.x + tipsString.width)
            size.height = Math.max(size.height, tipsString.y + tipsString.height)
        }
        if (mainModel.showPreedit) {
            growX(size, mainSkin.inputStringPosX, inputString)
            growY(size, mainSkin.inputStringPosY, inputString)
        }
        if (mainModel.showLookupTable) {
            var list = mainModel.isHorizontal ? horizontal : vertical
            growX(size, mainSkin.outputCandPosX, list)
            growY(size, candidateTop(), list)
        }
        if (mainModel.hasPrev || mainModel.hasNext) {
            growX(size, mainSkin.backArrowPosX, prev_page)
            growX(size, mainSkin.forwardArrowPosX, next_page)
            growY(size, mainSkin.backArrowPosY, prev_page)
            growY(size, mainSkin.forwardArrowPosY, next_page)
        }
        mainWindow.width = Math.ceil(size.width + size.extraWidth + mainSkin.marginRight
                                     + mainSkin.adjustWidth)
        mainWindow.height = Math.ceil(size.height + size.extraHeight + mainSkin.marginBottom
                                      + mainSkin.adjustHeight)
    }

    // An item placed from the left/top widens the window to its far edge; one placed from
    // the right/bottom reserves its offset instead. An item left unplaced (position 0, as with
    // a skin of zero margins) sits at the window's edge and also counts with its far edge:
    // reserving nothing for it would cut the preedit and the candidates off.
    function growX(size, pos, item) {
        if (pos >= 0)
            size.width = Math.max(size.width, item.x + item.width)
        else
            size.extraWidth = Math.max(size.extraWidth, -pos)
    }

    function growY(size, pos, item) {
        if (pos >= 0)
            size.height = Math.max(size.height, item.y + item.height)
        else
            size.extraHeight = Math.max(size.extraHeight, -pos)
    }

    Component.onCompleted: {
        deriveDefaults()
        placeAll()
        updateSize()
    }

    Connections {
        target: mainModel
        function onMainWindowSizeChanged() {
            mainWindow.updateSize()
        }
    }

    // A skin reload (the orientation switched) may bring other positions: place again.
    Connections {
        target: mainSkin
        function onInputStringPosXChanged() { mainWindow.placeAll() }
        function onInputStringPosYChanged() { mainWindow.placeAll() }
        function onOutputCandPosXChanged() { mainWindow.placeAll() }
        function onOutputCandPosYChanged() { mainWindow.placeAll() }
        function onBackArrowPosXChanged() { mainWindow.placeAll() }
        function onBackArrowPosYChanged() { mainWindow.placeAll() }
        function onForwardArrowPosXChanged() { mainWindow.placeAll() }
        function onForwardArrowPosYChanged() { mainWindow.placeAll() }
    }

    BorderImage {
        id: inputBack
        objectName: "inputBack"
        anchors.fill: parent
        visible: mainModel.showPreedit || mainModel.showLookupTable
        source: mainSkin.inputBackImg
        // A skin with 1x images only is enlarged on a scaled screen: blended, never in steps.
        smooth: true
        border.left: mainSkin.marginLeft
        border.top: mainSkin.marginTop
        border.right: mainSkin.marginRight
        border.bottom: mainSkin.marginBottom
        horizontalTileMode: mainWindow.tileMode(mainSkin.horizontalTileMode)
        verticalTileMode: mainWindow.tileMode(mainSkin.verticalTileMode)
    }

    BorderImage {
        id: tipsBack
        objectName: "tipsBack"
        anchors.fill: parent
        visible: mainWindow.tipsOnly
        source: mainSkin.tipsImg
        smooth: true
        border.left: 10
        border.top: 10
        border.right: 10
        border.bottom: 10
        horizontalTileMode: BorderImage.Stretch
        verticalTileMode: BorderImage.Stretch
    }

    Text {
        id: tipsString
        objectName: "tipsString"
        x: 5
        y: 3
        visible: mainModel.showTips
        text: mainModel.tipsString
        textFormat: Text.PlainText
        font.pixelSize: mainWindow.textPixelSize
        color: mainSkin.inputColor
    }

    Text {
        id: inputString
        objectName: "inputString"
        visible: mainModel.showPreedit
        text: mainModel.inputString
        textFormat: Text.PlainText
        font.pixelSize: mainWindow.textPixelSize
        color: mainSkin.inputColor
        // The preedit may change on its own (a new text, a caret move) with nothing else to
        // announce a new size: the window follows the text's own measure.
        onWidthChanged: mainWindow.updateSize()
        onHeightChanged: mainWindow.updateSize()
    }

    MouseArea {
        id: dragArea
        objectName: "dragArea"
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        property point pressPoint

        onPressed: {
            if (mouse.button === Qt.RightButton) {
                mainCtrl.popupMenu()
                return
            }
            pressPoint = Qt.point(mouse.x, mouse.y)
        }
        onPositionChanged: {
            if (mouse.buttons & Qt.LeftButton) {
                mainWidget.pos = Qt.point(mainWidget.pos.x + mouse.x - pressPoint.x,
                                          mainWidget.pos.y + mouse.y - pressPoint.y)
            }
        }
    }

    Component {
        id: candidateDelegate

        Text {
            id: candidate
            objectName: "candidate" + index
            // The light-weight rich text of Qt Quick: colours without a text document per item.
            textFormat: Text.StyledText
            font.pixelSize: mainWindow.candPixelSize
            // One binding for the whole text: a new page re-evaluates it once per candidate.
            text: {
                var word = mainModel.candidateWords[index]
                return word ? mainWindow.candidateHtml(word.cddLabel, word.cddText,
                                                       index === mainModel.highLight) : ""
            }
            opacity: candidateMouse.containsMouse ? 0.6 : 1

            MouseArea {
                id: candidateMouse
                anchors.fill: parent
                hoverEnabled: true
                // A right press on a candidate is swallowed: the menu opens only from the
                // window's empty parts.
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                onClicked: {
                    if (mouse.button === Qt.LeftButton)
                        mainCtrl.selectCandidate(index)
                }
            }
        }
    }

    Row {
        id: horizontal
        objectName: "horizontal"
        visible: mainModel.showLookupTable && mainModel.isHorizontal

        Repeater {
            // Counted, not bound to the word objects: a new page of the same length reuses
            // the candidate items and only re-reads their texts. Only the list on show holds
            // candidates.
            model: mainModel.isHorizontal ? mainModel.candidateWords.length : 0
            delegate: candidateDelegate
        }
    }

    Column {
        id: vertical
        objectName: "vertical"
        visible: mainModel.showLookupTable && !mainModel.isHorizontal

        Repeater {
            model: mainModel.isHorizontal ? 0 : mainModel.candidateWords.length
            delegate: candidateDelegate
        }
    }

    Image {
        id: prev_page
        objectName: "prev_page"
        visible: mainModel.hasPrev || mainModel.hasNext
        source: mainSkin.backArrowImg
        smooth: true
        opacity: mainModel.hasPrev ? 1 : 0.5

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            onClicked: {
                if (mouse.button === Qt.LeftButton && mainModel.hasPrev)
                    mainCtrl.getPrevPage()
            }
        }
    }

    Image {
        id: next_page
        objectName: "next_page"
        visible: mainModel.hasPrev || mainModel.hasNext
        source: mainSkin.forwardArrowImg
        smooth: true
        opacity: mainModel.hasNext ? 1 : 0.5

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            onClicked: {
                if (mouse.button === Qt.LeftButton && mainModel.hasNext)
                    mainCtrl.getNextPage()
            }
        }
    }
}
