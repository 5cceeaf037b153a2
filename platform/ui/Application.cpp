#include "Application.h"

#include "AppTitle.h"
#include "Guarded.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QWidget>

namespace {
// The X11 window class the menu entry names (StartupWMClass), whatever name the program
// file was started under.
constexpr char kWindowClass[] = "Quorvel";
} // namespace

TApplication::TApplication() = default;
TApplication::~TApplication() = default;

void TApplication::Initialize()
{
    QGuiApplication::setApplicationDisplayName(Title());
    // Docks match the window to its menu entry and icon by these: the Wayland app id is the
    // entry's file name, the X11 class is its StartupWMClass.
    QGuiApplication::setDesktopFileName(QStringLiteral(QUORVEL_APP_ID));
    QCoreApplication::setApplicationName(QString::fromLatin1(kWindowClass));
    // Qt's own texts (the server field's context menu, the error box's button) in the
    // window's language, whatever the user's: English menus in a Japanese window would
    // be the odd ones out. Without the translation installed they stay English.
    if (!FQtTexts) {
        auto translator = std::make_unique<QTranslator>();
        if (translator->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"),
                             QStringLiteral("_"),
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
            QCoreApplication::installTranslator(translator.get()))
            FQtTexts = std::move(translator);
    }
}

void TApplication::CreateForm(const std::function<std::unique_ptr<QWidget>()> &factory)
{
    std::unique_ptr<QWidget> form = factory();
    if (!FMainForm)
        FMainForm = std::move(form);
}

void TApplication::Run(const TShowForm &show)
{
    if (!FMainForm)
        return;
    show(*FMainForm);
    QApplication::exec();
}

QString TApplication::Title() const
{
    return ApplicationTitle(QCoreApplication::applicationFilePath());
}

void ShowPlainly(QWidget &form)
{
    form.show();
}

int RunApplication(TApplication &application,
                   const std::function<std::unique_ptr<QWidget>()> &factory,
                   const TShowForm &show) noexcept
{
    const bool ran = GuardedCall([&] {
        application.Initialize();
        application.CreateForm(factory);
        application.Run(show);
    });
    return ran ? 0 : 1;
}
