#pragma once

#include <QProxyStyle>

namespace ORVANE1 {

// The style of the status bar's menu: only the size of menu icons differs from the base style.
class QTMyIconStyle : public QProxyStyle {
    Q_OBJECT

public:
    explicit QTMyIconStyle(int width);

    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;

private:
    int width;
};

}  // namespace ORVANE1
