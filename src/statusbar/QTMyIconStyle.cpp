/*
 * Reports the width given at construction as the small icon size, passing every other metric to
 * the base style.
 */
#include "QTMyIconStyle.h"

namespace ORVANE1 {

QTMyIconStyle::QTMyIconStyle(int width) : width(width) {}

int QTMyIconStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                               const QWidget* widget) const {
    if (metric == QStyle::PM_SmallIconSize)
        return width;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

}  // namespace ORVANE1
