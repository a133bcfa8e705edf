#pragma once

#include <QString>

class SkinBase;

// What the skin menus need of whoever puts skins into use: the name stored for each slot, and
// taking a chosen skin into use. The panel's controller is the installer for as long as it
// exists; the menus ask for it at each use, so that they never hold a stale one.
class SkinInstaller {
public:
    enum class Slot { General, Product };

    // The installer in force, or nullptr while there is none.
    static SkinInstaller* instance();

    virtual QString storedSkinName(Slot slot) const = 0;
    virtual void rememberSkinName(Slot slot, const QString& name) = 0;
    // Takes ownership of `skin` and redraws the windows with it.
    virtual void useSkin(Slot slot, SkinBase* skin, int skinClass) = 0;

protected:
    SkinInstaller();
    virtual ~SkinInstaller();
    SkinInstaller(const SkinInstaller&) = delete;
    SkinInstaller& operator=(const SkinInstaller&) = delete;
};
