#pragma once
// The application object: sets the title and the language of Qt's own texts, creates
// the one main form, runs the loop.
// RunApplication guards the whole start as one block: an error while the form's design
// is read is shown and the program ends, with a non-zero status, without ever showing a
// window.

#include <QString>
#include <functional>
#include <memory>

class QTranslator;
class QWidget;

// How the main form is first shown; the program passes the system's own way
// (ShowAsStarted), everything else shows it plainly.
using TShowForm = std::function<void(QWidget &form)>;
void ShowPlainly(QWidget &form);

class TApplication
{
public:
    TApplication();
    ~TApplication();
    TApplication(const TApplication &) = delete;
    TApplication &operator=(const TApplication &) = delete;

    void Initialize();
    // The form is constructed hidden; its creation handler has run when this returns.
    void CreateForm(const std::function<std::unique_ptr<QWidget>()> &factory);
    // Shows the main form and dispatches messages until it is closed.
    void Run(const TShowForm &show);

    QString Title() const;
    QWidget *MainForm() const noexcept { return FMainForm.get(); }
    // Whether Qt's own texts are shown in Japanese; false until Initialize has run, or
    // when Qt's Japanese translation is not installed.
    bool QtTextsTranslated() const noexcept { return FQtTexts != nullptr; }

private:
    std::unique_ptr<QTranslator> FQtTexts;
    std::unique_ptr<QWidget> FMainForm;
};

// Initialize, CreateForm and Run as one guarded block: the exit status, 0, or 1 when the
// start ended in the error box.
int RunApplication(TApplication &application,
                   const std::function<std::unique_ptr<QWidget>()> &factory,
                   const TShowForm &show = ShowPlainly) noexcept;
