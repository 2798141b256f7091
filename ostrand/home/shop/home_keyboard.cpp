/*
 * Defines the two key layouts of the sales screen as constant tables and decides which keys look
 * selected in a given state. Each keypad key carries its action as a variant: the page visits it
 * when the key is pressed, and selected() compares it with the state. Both tables are built on the
 * first call and returned by reference, so a key's row and column stay the same for the whole run,
 * which the page needs to match its buttons to the keys.
 */
#include "home/shop/home_keyboard.h"

namespace home_keyboard {
namespace {

// The label is also the text that a press adds to the search key, so "00" enters two zeros at
// once.
KeyboardComponent digit(const char *label) { return {QString::fromUtf8(label), 30, std::nullopt, KeyboardComponentTextInput{}}; }
KeyboardComponent function(const char *label, HomePluSettingType type)
{
    return {QString::fromUtf8(label), 22, std::nullopt, KeyboardComponentFunction{type}};
}
KeyboardComponent trade(const char *label, HomeInteractMode mode)
{
    return {QString::fromUtf8(label), 20, std::nullopt, KeyboardComponentTradeInteractive{mode}};
}

LetterKey letter(char c)
{
    // Relies on letterA to letterZ being consecutive and on c lying between 'a' and 'z': 'q' - 'a'
    // is 16, which lands on letterQ.
    return {QString(QChar(c)), static_cast<HomeLetterMenuType>(int(HomeLetterMenuType::letterA) + (c - 'a'))};
}
QList<LetterKey> letterRow(const char *letters)
{
    QList<LetterKey> row;
    for (const char *c = letters; *c; ++c)
        row.append(letter(*c));
    return row;
}

} // namespace

const QList<QList<KeyboardComponent>> &keypad()
{
    using P = HomePluSettingType;
    using M = HomeInteractMode;
    static const QList<QList<KeyboardComponent>> rows{
        {trade("多品\n一码", M::multiProduct), trade("临时\n变价", M::priceEditOnce), trade("单价\n折扣", M::priceDiscount),
         function("关机", P::close)},
        {function("复印", P::copy), trade("永久\n变价", M::priceEdit), trade("总价\n折扣", M::tradeDiscount),
         {QString::fromUtf8("密码"), 20, QString::fromUtf8("单价搜索"), KeyboardComponentProductFilter{HomeProductFilterMode::price}}},
        {{QString::fromUtf8("单品\nPLU"), 20, std::nullopt, KeyboardComponentProductFilter{HomeProductFilterMode::plu}},
         {QString::fromUtf8("单品"), 20, QString::fromUtf8("未锁定"), KeyboardComponentProductLock{}},
         {QString::fromUtf8("当前"), 20, QString::fromUtf8("自动打印"), KeyboardComponentAutoPrint{}},
         function("对纸", P::paperAlign)},
        {digit("7"), digit("8"), digit("9"), function("退格", P::backspace)},
        {digit("4"), digit("5"), digit("6"), function("去皮", P::peel)},
        {digit("1"), digit("2"), digit("3"), function("归零", P::makeZero)},
        {digit("0"), digit("00"), function("←", P::back), function("确定\n打印", P::print)},
    };
    return rows;
}

const QList<QList<LetterKey>> &letters()
{
    static const QList<QList<LetterKey>> rows = [] {
        QList<QList<LetterKey>> out{letterRow("qwertyuiop"), letterRow("asdfghjkl")};
        // Put together by hand because its outer keys are not letters: 1 + 7 + 1 gives nine keys.
        QList<LetterKey> last{{QString::fromUtf8("↓"), HomeLetterMenuType::hideKeyboard}};
        last.append(letterRow("zxcvbnm"));
        last.append({QString::fromUtf8("←"), HomeLetterMenuType::back});
        out.append(last);
        return out;
    }();
    return rows;
}

bool selected(const KeyboardComponent &key, const HomeState &state)
{
    // Compares with the mode inside the search options that the repository publishes;
    // HomeState::filterMode is not read here.
    if (const auto *filter = std::get_if<KeyboardComponentProductFilter>(&key.kind))
        return filter->mode == state.searchOptions.mode;
    if (std::holds_alternative<KeyboardComponentProductLock>(key.kind))
        return state.productLocked;
    if (std::holds_alternative<KeyboardComponentAutoPrint>(key.kind))
        return state.autoPrint;
    // No key carries HomeInteractMode::normal, so in that mode no trade key is lit.
    if (const auto *trade = std::get_if<KeyboardComponentTradeInteractive>(&key.kind))
        return trade->mode == state.interactMode;
    return false;
}

} // namespace home_keyboard
