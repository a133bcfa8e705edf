#include "MainController.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDebug>
#include <QIcon>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWidget>
#include <QRect>
#include <QSystemTrayIcon>
#include <QUrl>

#include "CandidateWord.h"
#include "ControlServiceAdaptor.h"
#include "FcitxDialect.h"
#include "ImeGrpcClientMgrI.h"
#include "Lumo_Log.h"
#include "MainModel.h"
#include "PanelAgent.h"
#include "PanelSettings.h"
#include "PanelSettingsWriter.h"
#include "ScenePresenter.h"
#include "SkinBase.h"
#include "SystemTrayMenu.h"
#include "TopLevel.h"
#include "zkstatusdialog.h"
#include "QuickCompat.h"
#include "QtCompat.h"

namespace {

const char kControlService[] = "com.fcitx_revidada.hotel";
const char kOwnIcon[] = "fcitx-lumoime";
const char kSceneUrl[] = "qrc:/qml/main.qml";

// X11 coordinates and sizes are 16-bit. A spot rectangle outside that range is garbage from the
// bus; taken as it is, its edges would overflow int in the placement arithmetic.
constexpr int kCoordMax = 32767;
int spotCoord(int v) {
    return qBound(-kCoordMax - 1, v, kCoordMax);
}
int spotExtent(int v) {
    return qBound(0, v, kCoordMax);
}

}  // namespace

MainController* MainController::mSelf = nullptr;

MainController* MainController::self() {
    LUMO_INFO("MainController::self | ");
    if (!mSelf) {
        // Stored before init() so that objects built during init already reach it.
        mSelf = new MainController();
        mSelf->init();
    }
    return mSelf;
}

MainController::MainController() : mSettingsWriter(std::make_unique<PanelSettingsWriter>()) {
    LUMO_INFO("MainController::MainController | ");
    connect(this, &MainController::onIMESelectSgl, this, &MainController::onIMESelectSglImpl);
    new ControlServiceAdaptor(this);
}

MainController::~MainController() {
    LUMO_INFO("MainController::~MainController | ");
    saveSettings();
    // The scene goes before the objects it binds to, so no binding ever reads a dead object.
    delete mView;
    mView = nullptr;
    delete mTopLevel;
    mTopLevel = nullptr;
    delete mModel;
    mModel = nullptr;
    delete mAgent;
    mAgent = nullptr;
    if (mLumoSkinBase != mSkinBase)
        delete mLumoSkinBase;
    delete mSkinBase;
    mSkinBase = mLumoSkinBase = mActiveSkin = nullptr;
    delete mSystemTray;
    mSystemTray = nullptr;
    delete mTrayMenu;
    mTrayMenu = nullptr;
    delete status_dialog;
    status_dialog = nullptr;
    if (mSelf == this)
        mSelf = nullptr;
}

void MainController::init() {
    LUMO_INFO("MainController::init | ");
    loadCfg();
    qDebug() << "MainController::init()";

    qmlRegisterUncreatableType<CandidateWord>("LumoimeRevidada", 1, 0, "CandidateWord",
                                              QStringLiteral("made by the model only"));

    // This small window needs no GL context; the software scene graph draws it on any X
    // server without one. An explicit QT_QUICK_BACKEND still wins.
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") &&
        qEnvironmentVariableIsEmpty("QMLSCENE_DEVICE"))
        QtCompat::useSoftwareSceneGraph();

    mTopLevel = new TopLevel(nullptr);
    mView = new QQuickWidget();
    mModel = MainModel::self();
    mModel->setIsHorizontal(mIsHorizontal);
    mSkinBase = new SkinBase();
    mLumoSkinBase = new SkinBase();
    mActiveSkin = mLumoSkinBase;

    mTopLevel->setCenterWidget(mView);
    mView->setContentsMargins(0, 0, 0, 0);
    mView->setResizeMode(QQuickWidget::SizeViewToRootObject);
    // Transparent outside the scene's items.
    mView->setAttribute(Qt::WA_AlwaysStackOnTop);
    mView->setAttribute(Qt::WA_TranslucentBackground);
    mView->setClearColor(Qt::transparent);

    // What fcitx sends for a key reaches the screen as one frame once it is all handled.
    auto* presenter = new ScenePresenter(mView, mTopLevel, this);
    for (auto changed : {&MainModel::inputStringChanged, &MainModel::tipsStringChanged,
                         &MainModel::candidateWordsChanged, &MainModel::hasPrevChanged,
                         &MainModel::hasNextChanged, &MainModel::highLightChanged,
                         &MainModel::isHorizontalChanged, &MainModel::showTipsChanged,
                         &MainModel::showPreeditChanged, &MainModel::showLookupTableChanged})
        connect(mModel, changed, presenter, &ScenePresenter::request);

    QQmlContext* context = mView->rootContext();
    context->setContextProperty(QStringLiteral("mainCtrl"), this);
    context->setContextProperty(QStringLiteral("mainModel"), mModel);
    context->setContextProperty(QStringLiteral("mainSkin"), mActiveSkin);
    context->setContextProperty(QStringLiteral("mainWidget"), mTopLevel);
    // The scene is compiled into the (static) candidate library.
    Q_INIT_RESOURCE(qml);
    loadScene();

    mAgent = new PanelAgent(this);
    mTrayMenu = new SystemTrayMenu(mAgent);
    status_dialog = new zkstatusdialog(nullptr);
    status_dialog->setPanelAgent(mAgent);
    mTrayMenu->init();
    // A restart ends this process at once, without returning through the event loop.
    connect(mTrayMenu, &SystemTrayMenu::aboutToRestart, this, &MainController::saveSettings);
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &MainController::saveSettings);

    connect(mAgent, &PanelAgent::updateProperty, this, &MainController::updateProperty);
    connect(mAgent, &PanelAgent::updatePreeditText, this, &MainController::updatePreeditText);
    connect(mAgent, &PanelAgent::updateLookupTable, this, &MainController::updateLookupTable);
    connect(mAgent, &PanelAgent::updateLookupTableFull, this,
            &MainController::updateLookupTableFull);
    connect(mAgent, &PanelAgent::updateSpotLocation, this, &MainController::updateSpotLocation);
    connect(mAgent, &PanelAgent::updateSpotRect, this, &MainController::updateSpotRect);
    connect(mAgent, &PanelAgent::showPreedit, this, &MainController::showPreedit);
    connect(mAgent, &PanelAgent::showAux, this, &MainController::showAux);
    connect(mAgent, &PanelAgent::updateAux, this, &MainController::updateAux);
    connect(mAgent, &PanelAgent::showLookupTable, this, &MainController::showLookupTable);
    connect(mAgent, &PanelAgent::updateLookupTableCursor, this,
            &MainController::updateLookupTableCursor);
    connect(mAgent, &PanelAgent::updatePreeditCaret, this, &MainController::updatePreeditCaret);
    connect(mAgent, &PanelAgent::onUIConnected, this, &MainController::onUIConnected);
}

void MainController::loadCfg() {
    LUMO_INFO("MainController::loadCfg | ");
    PanelSettings settings;
    mIsHorizontal = !settings->value(QStringLiteral("VerticalList"), false).toBool();
    mSkinName = settings->value(QStringLiteral("CurtSkinType"), QStringLiteral("revidada-dark1"))
                    .toString();
    mLumoSkinName =
        settings->value(QStringLiteral("CurtLumoSkinType"), QStringLiteral("lumoime-default"))
            .toString();
    qDebug() << "mIsHorizontal:" << mIsHorizontal;
    qDebug() << "mSkinName:" << mSkinName;
    qDebug() << "mLumoSkinName:" << mLumoSkinName;
}

SystemTrayMenu* MainController::getTrayMenu() {
    LUMO_INFO("MainController::getTrayMenu | ");
    return mTrayMenu;
}

QString MainController::getSkinName() const {
    return mSkinName;
}

QString MainController::getLumoSkinName() const {
    return mLumoSkinName;
}

void MainController::setSkinName(const QString& skinName) {
    LUMO_INFO("MainController::setSkinName | skinName:%s", qPrintable(skinName));
    storeSkinName(mSkinName, "CurtSkinType", skinName);
}

void MainController::setLumoSkinName(const QString& skinName) {
    LUMO_INFO("MainController::setLumoSkinName | skinName:%s", qPrintable(skinName));
    storeSkinName(mLumoSkinName, "CurtLumoSkinType", skinName);
}

void MainController::storeSkinName(QString& field, const char* key, const QString& skinName) {
    field = skinName;
    // Written out shortly, after the window has been repainted in the new skin; a quit or a
    // restart writes it before the process ends.
    mSettingsWriter->setValue(QLatin1String(key), skinName);
    mModel->setShowLookupTable(mModel->showLookupTable());
}

void MainController::saveSettings() {
    mSettingsWriter->flush();
}

void MainController::setSkinBase(SkinBase* skin, int skinType) {
    LUMO_INFO("MainController::setSkinBase | skinType:%d", skinType);
    installSkin(mSkinBase, skin);
}

void MainController::setLumoSkinBase(SkinBase* skin, int skinType) {
    LUMO_INFO("MainController::setLumoSkinBase | skinType:%d", skinType);
    installSkin(mLumoSkinBase, skin);
}

QString MainController::storedSkinName(Slot slot) const {
    return slot == Slot::Product ? getLumoSkinName() : getSkinName();
}

void MainController::rememberSkinName(Slot slot, const QString& name) {
    if (slot == Slot::Product)
        setLumoSkinName(name);
    else
        setSkinName(name);
}

void MainController::useSkin(Slot slot, SkinBase* skin, int skinClass) {
    if (slot == Slot::Product)
        setLumoSkinBase(skin, skinClass);
    else
        setSkinBase(skin, skinClass);
}

void MainController::installSkin(SkinBase*& field, SkinBase* skin) {
    SkinBase* old = field;
    field = skin;
    mActiveSkin = skin;
    mView->rootContext()->setContextProperty(QStringLiteral("mainSkin"), skin);
    qDebug() << "SkinType is default";
    // Reloading rebuilds the scene on the new skin and derives its default positions again.
    loadScene();
    // The old holder goes only now that no scene binds to it any more.
    if (old && old != skin && old != mSkinBase && old != mLumoSkinBase)
        delete old;
    if (mcursor != -1) {
        const KimpanelLookupTable table = mlookup_table;
        updateLookupTableFull(table, mcursor, mLayout);
    }
}

void MainController::loadScene() {
    mView->setSource(QUrl(QString::fromLatin1(kSceneUrl)));
    if (mView->status() != QQuickWidget::Error)
        return;
    for (const QQmlError& e : mView->errors())
        LUMO_ERROR("MainController::loadScene | qml:%s", qPrintable(e.toString()));
}

void MainController::updateProperty(const KimpanelProperty& prop) {
    LUMO_INFO("MainController::updateProperty | prop:%s", qPrintable(prop.toString()));
    // Only the input method's property says which input method is current. The others (width,
    // punctuation, ...) are states of it, which the status bar and the tray menu follow.
    if (!FcitxDialect::isInputMethod(prop))
        return;
    // No client has the focus (fcitx 4 and fcitx5 each say so in their own way): nothing to
    // withdraw for, the panel keeps serving.
    if (FcitxDialect::isNoClient(prop, mAgent->peer())) {
        // The next client's text cursor is not known yet.
        mTopLevel->forgetSpot();
        if (mSystemTray)
            mSystemTray->setIcon(QIcon::fromTheme(QStringLiteral("fcitx")));
        return;
    }
    if (FcitxDialect::isOwnInputMethod(prop)) {
        LUMO_INFO(" MainController::updateProperty | 络墨输入法 setSkinBase(mLumoSkinBase,FCITX);");
        setLumoSkinBase(mLumoSkinBase, 0);
        showStatusBar();
    } else {
        destoryDBusService();
        hideStatusBar();
    }
    if (mSystemTray)
        mSystemTray->setIcon(
            QIcon::fromTheme(prop.icon, QIcon::fromTheme(QStringLiteral("fcitx-kbd"))));
    resetModel();
}

void MainController::updatePreeditText(const QString& text, const QList<TextAttribute>&) {
    mModel->setInputString(text);
}

void MainController::updateLookupTable(const KimpanelLookupTable& lookupTable) {
    mModel->setCandidateWords(lookupTable);
}

void MainController::updateLookupTableFull(const KimpanelLookupTable& lookupTable, int cursor,
                                           int layout) {
    showStatusBar();
    mcursor = cursor;
    mLayout = layout;
    mlookup_table = lookupTable;
    LUMO_INFO("MainController::updateLookupTableFull | cursor:%d, layout:%d", cursor, layout);

    const bool horizontal = layout == 1 ? false : layout == 2 ? true : mIsHorizontal;
    if (mModel->isHorizontal() != horizontal) {
        mModel->setIsHorizontal(horizontal);
        // The read accessors now answer from the other set: let every binding read again.
        mActiveSkin->reloadSkin();
    }
    // Every candidate's text is drawn with the highlight in it: setting an unchanged one would
    // make the scene compose each of them once more just before the new page does it again.
    if (mModel->highLight() != cursor)
        mModel->setHighLight(cursor);
    updateLookupTable(mlookup_table);
}

void MainController::updateSpotLocation(int x, int y) {
    LUMO_INFO("MainController::updateSpotLocation | x:%d, y:%d", x, y);
}

void MainController::updateSpotRect(int x, int y, int w, int h) {
    const QRect spot(spotCoord(x), spotCoord(y), spotExtent(w), spotExtent(h));
    if (spot.x() != x || spot.y() != y || spot.width() != w || spot.height() != h)
        LUMO_WARN("MainController::updateSpotRect | out of range x:%d, y:%d, w:%d, h:%d, clamped",
                  x, y, w, h);
    mTopLevel->setSpotRect(spot);
}

void MainController::showPreedit(bool toShow) {
    mModel->setShowPreedit(toShow);
    updateVisibility();
}

void MainController::showAux(bool toShow) {
    mModel->setShowTips(toShow);
    updateVisibility();
}

void MainController::updateAux(const QString& text, const QList<TextAttribute>&) {
    mModel->setTipsString(text);
}

void MainController::showLookupTable(bool toShow) {
    mModel->setShowLookupTable(toShow);
    updateVisibility();
}

void MainController::updateLookupTableCursor(int) {}

void MainController::updatePreeditCaret(int pos) {
    mModel->setInputStringCursorPos(pos);
}

void MainController::onUIConnected() {
    showStatusBar();
}

// The model's reset clears the three flags; the window must follow them, or it stays mapped as
// an empty always-on-top rectangle over the user's application.
void MainController::resetModel() {
    mModel->resetData();
    updateVisibility();
}

void MainController::updateVisibility() {
    mTopLevel->setTopLevelVisible(mModel->showTips(), mModel->showPreedit(),
                                  mModel->showLookupTable());
}

void MainController::getPrevPage() {
    LUMO_INFO("MainController::getPrevPage |");
    mAgent->lookupTablePageUp();
}

void MainController::getNextPage() {
    LUMO_INFO("MainController::getNextPage |");
    mAgent->lookupTablePageDown();
}

void MainController::selectCandidate(int index) {
    LUMO_INFO("MainController::selectCandidate | index:%d", index);
    mAgent->selectCandidate(index);
}

void MainController::popupMenu() {
    LUMO_INFO("MainController::popupMenu | 弹出菜单");
    status_dialog->invokeShowMenu();
}

void MainController::onIMESelect(bool status) {
    emit onIMESelectSgl(status);
}

void MainController::onIMESelectSglImpl(bool status) {
    if (status)
        creatDBusService();
    else
        destoryDBusService();
}

int MainController::creatDBusService() {
    LUMO_FUNC_TRACER("MainController::creatDBusService");
    // A spot from before is stale, and fcitx5 does not send it again.
    mTopLevel->forgetSpot();
    mAgent->registerService();
    mAgentOnBus = true;
    mAgent->created();
    if (mSystemTray && mSystemTray->isVisible())
        return 0;

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerService(QString::fromLatin1(kControlService))) {
        QString error = bus.lastError().message();
        if (error.isEmpty())
            error = QStringLiteral("%1 is owned by another connection")
                        .arg(QString::fromLatin1(kControlService));
        LUMO_ERROR(
            "MainController::creatDBusService | registerService(com.fcitx_revidada.hotel) "
            "error:%s",
            qPrintable(error));
        qDebug() << error;
        reportSelectFailure(error);
        return -1;
    }

    // One icon for the life of the panel, shown while serving: Qt gives every new tray icon a
    // bus connection of its own and never closes it, so an icon made anew on each selection
    // would leave a connection behind on each deselection.
    if (!mSystemTray) {
        mSystemTray = new QSystemTrayIcon(QIcon::fromTheme(QStringLiteral("fcitx")), this);
        mSystemTray->setContextMenu(mTrayMenu);
        mSystemTray->setToolTip(QStringLiteral("lumoime-revidada"));
    }
    mSystemTray->show();
    mSystemTray->setIcon(QIcon::fromTheme(QString::fromLatin1(kOwnIcon),
                                          QIcon::fromTheme(QStringLiteral("fcitx-kbd"))));
    resetModel();

    // The adaptor offers the slots; exporting them straight from this object would also
    // advertise the scene's invokables, which the bus then refuses to call.
    bus.registerObject(QStringLiteral("/"), this, QDBusConnection::ExportAdaptors);
    return 0;
}

int MainController::destoryDBusService() {
    LUMO_FUNC_TRACER("MainController::destoryDBusService");
    hideStatusBar();
    // Off the bus no later update would hide what is shown now: the whole window goes.
    mModel->setShowPreedit(false);
    mModel->setShowTips(false);
    showLookupTable(false);
    // The kimpanel name goes whenever it was taken, also after a failed start whose control
    // service was owned by someone else: a deselected panel must not keep serving fcitx.
    if (mAgentOnBus) {
        mAgent->unRegisterService();
        mAgentOnBus = false;
    }
    if (mSystemTray && mSystemTray->isVisible()) {
        mSystemTray->hide();
        QDBusConnection::sessionBus().unregisterService(QString::fromLatin1(kControlService));
    }
    return 0;
}

void MainController::qtDbusSot_restartRevidada() {
    LUMO_INFO("MainController::qtDbusSot_restartRevidada |");
    // Ends this process once the new one is on its way; returns only when it could not fork.
    mTrayMenu->restart();
    qDebug() << "MainController::qtDbusSot_restartRevidada()";
}

void MainController::reportSelectFailure(const QString& error) {
    Q_UNUSED(error);
    // Tell the engine that serving could not start.
    ImeParamsBody body("Revidada", "imeSelect", ImeGrpcParam(), std::string(), true, -1,
                       "registerService error", false);
    GrpcClient::GetImeGrpcClientMgrI()->AsyncSendData(body);
}

void MainController::showStatusBar() {
    if (status_dialog)
        status_dialog->showStatusDlg(QRect());
}

void MainController::hideStatusBar() {
    if (status_dialog)
        status_dialog->hiddenStatusDlg();
}
