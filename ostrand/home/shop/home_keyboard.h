#pragma once
// The keys of the sales screen: the letter keyboard under the product area and the keypad on the
// right, as plain data that the page draws and acts on.
#include "home/shop/home_bloc.h"

#include <QList>
#include <QString>

#include <optional>
#include <variant>

// The function keys of the keypad.
enum class HomePluSettingType { close, copy, paperAlign, backspace, peel, makeZero, back, print };

// The keys of the letter keyboard.
enum class HomeLetterMenuType {
    letterA, letterB, letterC, letterD, letterE, letterF, letterG, letterH, letterI, letterJ, letterK, letterL, letterM,
    letterN, letterO, letterP, letterQ, letterR, letterS, letterT, letterU, letterV, letterW, letterX, letterY, letterZ,
    hideKeyboard, back,
};

struct KeyboardComponentTextInput {};
struct KeyboardComponentFunction { HomePluSettingType type; };
struct KeyboardComponentTradeInteractive { HomeInteractMode mode; };
struct KeyboardComponentProductFilter { HomeProductFilterMode mode; };
struct KeyboardComponentProductLock {};
struct KeyboardComponentAutoPrint {};

using KeyboardKind = std::variant<KeyboardComponentTextInput, KeyboardComponentFunction, KeyboardComponentTradeInteractive,
                                  KeyboardComponentProductFilter, KeyboardComponentProductLock, KeyboardComponentAutoPrint>;

struct KeyboardComponent {
    QString label;                    // "\n" breaks it into two lines
    double fontSize = 26;
    std::optional<QString> secondLine; // a smaller line under the label
    KeyboardKind kind;
};

struct LetterKey {
    QString label;
    HomeLetterMenuType type;
};

namespace home_keyboard {
// The keypad: 7 rows of 4 keys.
const QList<QList<KeyboardComponent>> &keypad();
// The letter keyboard: "q" to "p", "a" to "l", and "↓", "z" to "m", "←".
const QList<QList<LetterKey>> &letters();
// Whether a key is drawn selected in the given state (filter, lock, auto print, trade mode).
bool selected(const KeyboardComponent &key, const HomeState &state);
} // namespace home_keyboard
