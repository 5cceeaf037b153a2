#pragma once
// Turns a design table into Qt widgets on a form, scaled to the screen's text size.

#include "Design.h"
#include "Exception.h"
#include "Texts.h"

#include <QWidget>
#include <vector>

// The factor every position and size is scaled by: the design font's text height at
// `logicalDpi` over its 12 pixels at 96 dpi (1.0 there, whatever face stands in).
double DesignScale(int logicalDpi) noexcept;

class TDesignLoader
{
public:
    explicit TDesignLoader(QWidget *form);

    // Applies the window row and creates every control, in design order, then sets the
    // Tab chain. Raises Exception on a row whose parent is not created before it.
    void Load(const TFormDesign &design);

    int Scaled(int designPixels) const noexcept;

private:
    void LoadWindow(const TFormDesign &design);
    void CreateControls(const TFormDesign &design);
    void SetTabChain(const TFormDesign &design);
    // Appends the focusable controls of `container` (the form itself when null) in tab
    // order, each followed by its own controls.
    void AppendTabChain(const TFormDesign &design, const char *container,
                        std::vector<QWidget *> &chain) const;
    void ApplyStyle();
    QWidget *CreateControl(const TDesignRow &row, QWidget *parent) const;
    void ApplyFont(QWidget *control, const TDesignFont &font) const;
    static void ApplyBackground(QWidget *control, const TDesignColor &color);

    QWidget *FForm;
    double FScale;
};

// The named control of a loaded form, as the form's typed member; raises Exception when
// the design lacks it or it is of another kind.
template <typename T> T *FindControl(QWidget *form, const char *name)
{
    T *control = form->findChild<T *>(QString::fromLatin1(name));
    if (!control)
        throw Exception(QString::fromUtf8(texts::kMissingControl).arg(QString::fromLatin1(name)));
    return control;
}
