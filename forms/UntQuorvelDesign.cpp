/*
 * Describes the window's layout as constant data for Form1Design to return: the window's caption,
 * position, size, colour and font, plus a table with one row per control giving its name, kind,
 * parent, geometry, text, font, background, bevel and tab order. Rows with no parent sit on the
 * window itself. The others name a group box, and each group box's row comes before the rows that
 * name it.
 */
#include "UntQuorvelDesign.h"

#include "Fonts.h"
#include "Texts.h"

#include <array>

namespace {
using K = TControlKind;

constexpr TDesignColor kWindowColor = DesignRgb(179, 253, 221);
constexpr TDesignColor kLabelPanelColor = DesignRgb(185, 225, 249);
constexpr TDesignColor kNtpPanelColor = DesignRgb(255, 128, 128);
constexpr TDesignColor kClockDigits = DesignRgb(0, 255, 0);

// Builds a proportional gothic font of the given pixel size and leaves the font's other fields at
// their defaults. Most rows use it at 16 or 19 pixels.
constexpr TDesignFont PG(int pixels) noexcept
{
    return {kProportionalGothic, pixels};
}
constexpr TDesignFont kWindowFont = PG(12);
constexpr TDesignFont kClockFont{kFixedGothic, 16, true, kClockDigits};
// A value-initialised font, used only by the two labels.
constexpr TDesignFont kInherit{};

// name, kind, parent, left, top, width, height, text, font, background, bevel, tab order
constexpr std::array kRows{
    TDesignRow{"Label1", K::Label, nullptr, 64, 384, 247, 12, texts::kOwnerNotice, kInherit,
               kParentColor, TBevel::None, -1},
    TDesignRow{"Label2", K::Label, nullptr, 296, 0, 63, 12, texts::kVersion, kInherit, kParentColor,
               TBevel::None, -1},
    TDesignRow{"btnSet", K::Button, nullptr, 40, 328, 97, 41, texts::kSetClock, PG(19),
               kParentColor, TBevel::None, 0},
    TDesignRow{"sbStatus", K::StatusBar, nullptr, 0, 396, 371, 29, "", kWindowFont,
               kButtonFaceColor, TBevel::Lowered, 1},
    TDesignRow{"btnExit", K::Button, nullptr, 216, 328, 97, 41, texts::kExit, PG(19), kParentColor,
               TBevel::None, 2},
    TDesignRow{"Panel1", K::Panel, nullptr, 24, 16, 105, 25, texts::kNow, PG(19), kLabelPanelColor,
               TBevel::Raised, 3},
    TDesignRow{"pnlNowDateTime", K::Panel, nullptr, 128, 16, 193, 25, texts::kDesignTime,
               kClockFont, kWindowTextColor, TBevel::Lowered, 4},
    TDesignRow{"GroupBox3", K::GroupBox, nullptr, 8, 56, 353, 265, texts::kNtpInfo, PG(16),
               kParentColor, TBevel::None, 5},
    TDesignRow{"GroupBox2", K::GroupBox, "GroupBox3", 16, 152, 321, 105, texts::kServerName, PG(19),
               kParentColor, TBevel::None, 0},
    TDesignRow{"cmbHostName", K::ComboBox, "GroupBox2", 16, 32, 289, 27, "", PG(19), kParentColor,
               TBevel::None, 0},
    TDesignRow{"btnReConnect", K::Button, "GroupBox2", 80, 64, 153, 33, texts::kReConnect, PG(19),
               kParentColor, TBevel::None, 1},
    TDesignRow{"GroupBox1", K::GroupBox, "GroupBox3", 16, 24, 321, 121, texts::kTimesAtReading,
               PG(19), kParentColor, TBevel::None, 1},
    TDesignRow{"Panel3", K::Panel, "GroupBox1", 16, 32, 89, 25, texts::kSystem, PG(19),
               kLabelPanelColor, TBevel::Raised, 0},
    TDesignRow{"pnlDateTime", K::Panel, "GroupBox1", 104, 32, 193, 25, texts::kDesignTime,
               kClockFont, kWindowTextColor, TBevel::Lowered, 1},
    TDesignRow{"Panel2", K::Panel, "GroupBox1", 16, 72, 89, 25, texts::kNtp, PG(19), kNtpPanelColor,
               TBevel::Raised, 2},
    TDesignRow{"pnlNTPDateTime", K::Panel, "GroupBox1", 104, 72, 193, 25, texts::kDesignTime,
               kClockFont, kWindowTextColor, TBevel::Lowered, 3},
};

// Tab orders count from 0 within each parent: the window's own controls run from 0 to 5, each
// group box's children start again at 0, and the two labels carry -1. The status bar spans the
// full 371-pixel width, and its top of 396 plus its height of 29 gives the 425-pixel window height
// set here.
constexpr TFormDesign kForm1{texts::kCaption, 192, 107, 371, 425, kWindowColor, kWindowFont, kRows};
} // namespace

const TFormDesign &Form1Design()
{
    return kForm1;
}
