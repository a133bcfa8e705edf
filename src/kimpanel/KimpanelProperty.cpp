/*
 * Log form and equality of a property; each text field goes through UTF-8 because asprintf's %s
 * takes bytes.
 */
#include "KimpanelProperty.h"

QString KimpanelProperty::toString() const {
    return QString::asprintf("{key:%s, label:%s, icon:%s, tip:%s, state:%d, menu:%s}",
                             key.toUtf8().constData(), label.toUtf8().constData(),
                             icon.toUtf8().constData(), tip.toUtf8().constData(),
                             static_cast<int>(state), menu.toUtf8().constData());
}

bool KimpanelProperty::operator==(const KimpanelProperty& other) const {
    // State counts too, so two properties with equal text but different flags differ.
    return key == other.key && label == other.label && icon == other.icon && tip == other.tip &&
           state == other.state && menu == other.menu;
}
