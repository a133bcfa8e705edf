/*
 * Builds the SkinBase used for the demo pictures: four SVG images from the demo skin folder, plus
 * margins, font sizes and colours set in code. It returns a heap object that nothing here deletes.
 */
#include "DemoSkin.h"

#include <QColor>
#include <QUrl>

#include "SkinBase.h"

namespace {
QString image(const char* name) {
    return QUrl::fromLocalFile(QStringLiteral(LUMO_DEMO_SKIN_DIR "/") + QLatin1String(name))
        .toString();
}
}  // namespace

SkinBase* makeDemoSkin() {
    auto* skin = new SkinBase();
    skin->setInputBackImg(image("panel.svg"));
    skin->setTipsImg(image("tips.svg"));
    skin->setBackArrowImg(image("prev.svg"));
    skin->setForwardArrowImg(image("next.svg"));
    skin->setMarginLeft(14);
    skin->setMarginRight(14);
    skin->setMarginTop(10);
    skin->setMarginBottom(12);
    skin->setFontSize(16);
    skin->setCandFontSize(18);
    skin->setInputColor(QColor(0x2b, 0x34, 0x40));
    skin->setIndexColor(QColor(0x8a, 0x94, 0xa3));
    skin->setFirstCandColor(QColor(0x1a, 0x6f, 0xe0));
    skin->setOtherColor(QColor(0x22, 0x26, 0x2c));
    skin->setAdjustHeight(4);
    return skin;
}
