#pragma once

// Qt Quick calls spelled differently by Qt 5.15 and Qt 6 (see QtCompat.h for the others).

#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QtGlobal>

namespace QtCompat {

// Draws Qt Quick content with the software scene graph, for windows created from here on.
inline void useSoftwareSceneGraph() {
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
#else
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
#endif
}

}  // namespace QtCompat
