#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

// One styling run inside a preedit, aux or candidate text.
struct TextAttribute {
    enum Type : qint32 { None = 0, Decorate = 1, Foreground = 2, Background = 3 };

    Type type = None;
    qint32 start = 0;
    qint32 length = 0;
    // Decoration kind or colour, depending on `type`; passed through unchanged.
    qint32 value = 0;

    QString toString() const;
    bool operator==(const TextAttribute& other) const;
    bool operator!=(const TextAttribute& other) const { return !(*this == other); }
};

Q_DECLARE_METATYPE(TextAttribute)
