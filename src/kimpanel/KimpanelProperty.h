#pragma once

#include <QFlags>
#include <QList>
#include <QMetaType>
#include <QString>

// One status property of the input method framework (an icon or menu entry such as the
// current input method), as carried by the kimpanel protocol.
class KimpanelProperty {
public:
    enum State { None = 0, Active = 1, Visible = 2 };
    Q_DECLARE_FLAGS(States, State)

    KimpanelProperty() = default;
    KimpanelProperty(const KimpanelProperty& other) = default;
    KimpanelProperty& operator=(const KimpanelProperty& other) = default;

    // Log form: "{key:..., label:..., icon:..., tip:..., state:N, menu:...}".
    QString toString() const;
    bool operator==(const KimpanelProperty& other) const;
    bool operator!=(const KimpanelProperty& other) const { return !(*this == other); }

    QString key;
    QString label;
    QString icon;
    QString tip;
    States state = None;
    // Fifth wire field: carried and logged only.
    QString menu;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(KimpanelProperty::States)
Q_DECLARE_METATYPE(KimpanelProperty)
