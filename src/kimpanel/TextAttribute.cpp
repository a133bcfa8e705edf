/*
 * Formats a styling run for logs and treats two runs as equal only when type, start, length and
 * value all match.
 */
#include "TextAttribute.h"

QString TextAttribute::toString() const {
    return QString::asprintf("{type:%d, start:%d, length:%d, value:%d}", static_cast<int>(type),
                             start, length, value);
}

bool TextAttribute::operator==(const TextAttribute& other) const {
    return type == other.type && start == other.start && length == other.length &&
           value == other.value;
}
