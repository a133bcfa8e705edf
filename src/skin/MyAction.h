#pragma once

#include <QAction>
#include <QIcon>
#include <QString>

#include "KimpanelProperty.h"
#include "SkinBase.h"

// A menu entry that remembers what it stands for: a status property of the input method (tray
// menu, virtual keyboards, input methods) or a skin directory with its format (skin menus).
// Entries that are neither keep an empty property key.
class MyAction : public QAction {
    Q_OBJECT

public:
    MyAction(const QString& text, QObject* parent);
    MyAction(const QIcon& icon, const QString& text, QObject* parent);

    void setProp(const KimpanelProperty& prop);
    const KimpanelProperty& getProp() const;

    // The skin directory, ending with "/".
    void setSkinPath(const QString& skinPath);
    QString getSkinPath() const;

    void setSkinClass(SkinClass skinClass);
    SkinClass getSkinClass() const;

private:
    KimpanelProperty mProp;
    QString mSkinPath;
    SkinClass mSkinClass = FCITX;
};
