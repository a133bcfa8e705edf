#pragma once

#include <QByteArray>
#include <QString>

#include "SkinBase.h"

// A skin read from an fcitx-style skin directory's "fcitx_skin.conf": the font and input-bar
// sections, for the horizontal and the vertical candidate layout. Everything else in the file
// (the main bar, the tray icon, the menus) belongs to fcitx's own windows and is ignored.
// An image value names a file in the skin directory; the skin holds it as the file URL of that
// file when it is a plain image file the scene can safely decode, and leaves it out otherwise.
class SkinFcitx : public SkinBase {
    Q_OBJECT

public:
    SkinFcitx();

    // `skinPath` is the skin directory ending with "/". Starts from the defaults whatever the
    // outcome; true when the file was read to its end, false when it is missing or cannot be
    // opened (the skin then keeps the defaults). Emits no change signal.
    bool loadSkin(const QString& skinPath) override;

    // The same from the file's contents already in memory: resets, then reads `data` as the
    // skin file of `skinPath` (whose images it names).
    void loadSkinData(const QString& skinPath, const QByteArray& data);
};
