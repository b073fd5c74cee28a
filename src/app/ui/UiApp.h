#pragma once

#include "app/bus/BusMenuBarEngine.h"
#include "app/bus/EngineClient.h"
#include "app/ui/BreakScreens.h"
#include "app/ui/SmallWindow.h"
#include "features/menubar/MenuBarContentVM.h"
#include "features/menubar/MenuBarVM.h"
#include "services/storage/PreferencesStore.h"
#include "runtime/Job.h"

#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

namespace stirwell {

class MomentLog;
class OnboardingWindow;
class Runtime;

struct UiOptions {
    // Installed exercise animations ("<name>.json").
    QString animationDirectory;
    // Where screen captures of every break-screen state are written
    // (demos); empty: none. Captures make the fades instant.
    QString captureDirectory;
    // Where first frames are stamped; null: nowhere. Outlives the UI.
    const MomentLog *moments = nullptr;
};

// The composition root of the UI process: every screen Stirwell shows,
// following what the engine wants over its session-bus interface. The
// engine decides; this process shows and asks.
//
// Lifetime: the engine starts it when a screen must show (or shortly
// before). It exits a short while after its last screen closed, unless the
// engine is about to want one, and at once when the engine's bus name goes
// away, so that no break screen ever stays up without an engine behind it.
class UiApp : public QObject {
    Q_OBJECT
public:
    // The name the UI process holds on the session bus while it runs: the
    // engine sees from it that the UI process is up.
    static inline const QString kServiceName = QStringLiteral("com.stirwell.app.ui");

    UiApp(Runtime &runtime, const QDBusConnection &bus, UiOptions options, QObject *parent = nullptr);
    ~UiApp() override;

    // Reads the engine's state, shows what it wants and announces the
    // process on the bus; false (nothing shown) when no engine answers.
    [[nodiscard]] bool start();

    [[nodiscard]] EngineClient &engine() { return m_engine; }
    [[nodiscard]] BreakScreens &breakScreens() { return *m_breakScreens; }
    // Null until first shown.
    [[nodiscard]] SmallWindow *popover() const { return m_popover.get(); }
    [[nodiscard]] SmallWindow *eyeBreakPanel() const { return m_eyeBreakPanel.get(); }

protected:
    // Ctrl+Alt+Q (the emergency bypass) and Ctrl+Q (quit, through the
    // engine's quit guard) in any of this process's windows.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void followBreakScreens();
    void followOnboarding();
    void followPopover();
    void followEyeBreakPanel();
    [[nodiscard]] std::unique_ptr<SmallWindow> makeWindow(SmallWindow::Kind kind, const QString &file,
                                                          const QString &name);
    void captureSmallWindow(SmallWindow *window, const QString &name);
    // "<capture dir>/NN-<name>.png", the directory made when missing.
    [[nodiscard]] QString capturePath(int number, const QString &name) const;
    void bringForward();
    void engineVanished();
    // Exits once nothing has been shown for a while and nothing is about to.
    void scheduleExitCheck();
    void exitCheck();
    [[nodiscard]] bool showsAnything() const;
    [[nodiscard]] bool screenIsImminent() const;
    void captureBreakScreens();

    Runtime &m_runtime;
    QDBusConnection m_bus;
    UiOptions m_options;
    EngineClient m_engine;
    std::unique_ptr<BreakScreens> m_breakScreens;
    // The popover and the eye-break reminder share one view model, over the
    // engine as the bus shows it; what the view model would read from the
    // preferences (the workday's end) comes from the engine too.
    PreferencesStore m_menuBarPreferences;
    BusMenuBarEngine m_menuBarEngine;
    MenuBarVM m_menuBar;
    MenuBarContentVM m_popoverVM;
    std::unique_ptr<SmallWindow> m_popover;
    std::unique_ptr<SmallWindow> m_eyeBreakPanel;
    QPointer<OnboardingWindow> m_onboarding;
    Job m_exitCheck;
    Job m_smallWindowCapture;
    Job m_prepareBreakScreens;
    QString m_capturedPage = MenuBarContentVM::kMainPage;
    int m_captureCount = 0;
};

} // namespace stirwell
