#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <memory>

#include "KimpanelLookupTable.h"
#include "KimpanelProperty.h"
#include "SkinInstaller.h"
#include "TextAttribute.h"

class MainModel;
class PanelAgent;
class PanelSettingsWriter;
class QQuickWidget;
class QSystemTrayIcon;
class SkinBase;
class SystemTrayMenu;
class TopLevel;
class zkstatusdialog;

// The panel's hub: builds the candidate window, the kimpanel agent and the skin holders, routes
// the agent's signals into the model and the window, and switches serving (kimpanel name, tray
// icon, control service) on and off as the engine selects and deselects the input method.
class MainController : public QObject, public SkinInstaller {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.fcitx_revidada.hotel")

public:
    static MainController* self();
    ~MainController() override;

    SystemTrayMenu* getTrayMenu();

    QString getSkinName() const;
    QString getLumoSkinName() const;
    void setSkinName(const QString& skinName);
    void setLumoSkinName(const QString& skinName);
    // Installs a loaded skin (taking ownership) and reloads the scene with it.
    void setSkinBase(SkinBase* skin, int skinType);
    void setLumoSkinBase(SkinBase* skin, int skinType);
    // Writes the settings changed since the last write to disk now (they go out by themselves
    // a moment after each change, and before the process ends).
    void saveSettings();

    QString storedSkinName(Slot slot) const override;
    void rememberSkinName(Slot slot, const QString& name) override;
    void useSkin(Slot slot, SkinBase* skin, int skinClass) override;

    Q_INVOKABLE void getPrevPage();
    Q_INVOKABLE void getNextPage();
    Q_INVOKABLE void selectCandidate(int index);
    Q_INVOKABLE void popupMenu();

    // 0 on success, -1 when the control service could not be registered.
    int creatDBusService();
    int destoryDBusService();

signals:
    void onIMESelectSgl(bool status);

public slots:
    void updateProperty(const KimpanelProperty& prop);
    void updatePreeditText(const QString& text, const QList<TextAttribute>& attr);
    void updateLookupTable(const KimpanelLookupTable& lookupTable);
    void updateLookupTableFull(const KimpanelLookupTable& lookupTable, int cursor, int layout);
    void updateSpotLocation(int x, int y);
    void updateSpotRect(int x, int y, int w, int h);
    void showPreedit(bool toShow);
    void showAux(bool toShow);
    void updateAux(const QString& text, const QList<TextAttribute>& attr);
    void showLookupTable(bool toShow);
    void updateLookupTableCursor(int pos);
    void updatePreeditCaret(int pos);
    void onUIConnected();
    void qtDbusSot_restartRevidada();
    // Callable from any thread (the engine link's dispatcher): only emits onIMESelectSgl.
    void onIMESelect(bool status);

private slots:
    void onIMESelectSglImpl(bool status);

private:
    MainController();
    void init();
    void loadCfg();
    void loadScene();
    void updateVisibility();
    void resetModel();
    void installSkin(SkinBase*& field, SkinBase* skin);
    void storeSkinName(QString& field, const char* key, const QString& skinName);
    void reportSelectFailure(const QString& error);

    // Status bar and tray menu: owned here once they exist; these are the places they hook in.
    void showStatusBar();
    void hideStatusBar();

    static MainController* mSelf;

    int mcursor = -1;
    int mLayout = 0;  // layout of the last full table, replayed with it
    KimpanelLookupTable mlookup_table;
    TopLevel* mTopLevel = nullptr;
    MainModel* mModel = nullptr;
    PanelAgent* mAgent = nullptr;
    SkinBase* mSkinBase = nullptr;
    SkinBase* mLumoSkinBase = nullptr;
    SkinBase* mActiveSkin = nullptr;  // the holder published as "mainSkin"
    QQuickWidget* mView = nullptr;
    QSystemTrayIcon* mSystemTray = nullptr;
    SystemTrayMenu* mTrayMenu = nullptr;
    bool mAgentOnBus = false;
    bool mIsHorizontal = true;
    QString mSkinName;
    QString mLumoSkinName;
    zkstatusdialog* status_dialog = nullptr;  // owned
    std::unique_ptr<PanelSettingsWriter> mSettingsWriter;
};
