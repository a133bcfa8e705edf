/*
 * Stores and returns the property, skin directory and skin format a menu entry was built with.
 * Each setter overwrites one field and emits nothing, and both constructors pass straight through
 * to QAction.
 */
#include "MyAction.h"

MyAction::MyAction(const QString& text, QObject* parent) : QAction(text, parent) {}

MyAction::MyAction(const QIcon& icon, const QString& text, QObject* parent)
    : QAction(icon, text, parent) {}

void MyAction::setProp(const KimpanelProperty& prop) {
    mProp = prop;
}

const KimpanelProperty& MyAction::getProp() const {
    return mProp;
}

void MyAction::setSkinPath(const QString& skinPath) {
    mSkinPath = skinPath;
}

QString MyAction::getSkinPath() const {
    return mSkinPath;
}

void MyAction::setSkinClass(SkinClass skinClass) {
    mSkinClass = skinClass;
}

SkinClass MyAction::getSkinClass() const {
    return mSkinClass;
}
