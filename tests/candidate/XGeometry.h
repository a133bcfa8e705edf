#pragma once

#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QWidget>

// A top-level window's geometry as the X server has it (device pixels), read with xwininfo;
// the null rectangle when it cannot be read.
inline QRect xGeometry(const QWidget& w) {
    QProcess p;
    p.start("xwininfo", {"-id", QString::number(w.winId())});
    if (!p.waitForFinished(5000))
        return {};
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    int values[4];
    const char* const keys[] = {"Absolute upper-left X", "Absolute upper-left Y", "Width",
                                "Height"};
    for (int i = 0; i < 4; ++i) {
        const auto m =
            QRegularExpression(QStringLiteral("%1:\\s*(-?\\d+)").arg(keys[i])).match(out);
        if (!m.hasMatch())
            return {};
        values[i] = m.captured(1).toInt();
    }
    return {values[0], values[1], values[2], values[3]};
}

inline QPoint xPosition(const QWidget& w) {
    return xGeometry(w).topLeft();
}
