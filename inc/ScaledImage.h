#pragma once
// Product images on scaled screens. scripts/render-skins renders every image at 1x ("name.png")
// and at 2x ("name@2x.png", twice the pixels for the same logical size) beside it. Qt takes the
// 2x file by itself for style sheet images and the Qt Quick scene's Image and BorderImage; the
// pixmaps, icons and animations loaded by file name are chosen here. (Qt's icons look for the 2x
// file too, but between 1x and 2x, at 1.5x for one, Qt 6 enlarges the 1x file instead.)

#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace ORVANE {

// `path`'s 2x file where `ratio` is above 1 and that file exists, else `path` itself.
inline QString imageForRatio(const QString& path, qreal ratio) {
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    if (ratio <= 1.0 || dot <= path.lastIndexOf(QLatin1Char('/')))
        return path;
    const QString twin = path.left(dot) + QStringLiteral("@2x") + path.mid(dot);
    return QFileInfo::exists(twin) ? twin : path;
}

// The file to read the image `path` from: its 2x file where a screen is scaled above 1x. Read
// from a "@2x" file, images and an animation's frames come with a device pixel ratio of 2, so a
// QMovie of it shows on a QLabel at the 1x animation's size.
inline QString scaledImageFile(const QString& path) {
    return imageForRatio(path, qGuiApp->devicePixelRatio());
}

// The image `path` as a pixmap of the 1x image's logical size, drawn from its 2x file where a
// screen is scaled above 1x, so that it stays sharp there.
inline QPixmap scaledPixmap(const QString& path) {
    const QString file = scaledImageFile(path);
    QPixmap pixmap(file);
    if (file != path)
        pixmap.setDevicePixelRatio(2.0);
    return pixmap;
}

// The image `path` as an icon, drawn from its 2x file where a screen is scaled above 1x and made
// smaller from it where the scale is below 2x.
inline QIcon scaledIcon(const QString& path) {
    if (imageForRatio(path, qGuiApp->devicePixelRatio()) == path)
        return QIcon(path);
    return QIcon(scaledPixmap(path));
}

}  // namespace ORVANE
