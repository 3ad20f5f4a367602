/*
 * Describes every stored setting once, as a table of fields that each give a key, a kind and a
 * member of Settings. All conversions between the settings file, the settings form and the
 * Settings struct go through that table. fileValue writes file text and readFileValue reads it
 * back. repairValue then brings a number into its rule's range, or back to the default, and
 * restores empty default texts. The form readers apply the same rules at once, and every default
 * comes from a default-constructed Settings.
 */
#include "settings/setting_fields.h"

#include <algorithm>

#include "settings/settings_text.h"

namespace {

// In the file, choice 0 is written "paste" and 1 "type"; choices without words are written as
// their index.
constexpr const wchar_t* kInsertModeWords[] = {L"paste", L"type"};

// Ctrl+Alt+D unless the file names a key and at least one modifier.
constexpr NumberRule kNotZero{.lowest = 1};
// Values under kShortestIdleUnloadSeconds go back to the default rather than being raised to it.
constexpr NumberRule kIdleSeconds{.lowest = kShortestIdleUnloadSeconds};
// 0 turns recognition in parts off.
constexpr NumberRule kLiveSeconds{.lowest = 0, .min = kShortestLiveAfterSeconds, .max = kLongestLiveAfterSeconds, .off = 0};
// Negative values go to the default; the others are clamped to 0 to kLongestReleaseTailMs.
constexpr NumberRule kReleaseTail{.lowest = 0, .min = 0, .max = kLongestReleaseTailMs};

// The order here is the order settingFields() returns; findSettingField returns the first field
// with a key, so keys must be unique.
const SettingField kFields[] = {
    numberField<&Settings::vk>(L"hotkey.vk", kNotZero),
    numberField<&Settings::modifiers>(L"hotkey.modifiers", kNotZero),
    textField(L"hotkey.label", &Settings::label, true),
    textField(L"mic.deviceId", &Settings::deviceId),
    textField(L"mic.deviceName", &Settings::deviceName),
    choiceField<&Settings::insertMode>(L"insertMode", 2, kInsertModeWords),
    flagField<&Settings::autoStart>(L"autoStart"),
    flagField<&Settings::useGpu>(L"useGpu"),
    numberField<&Settings::idleUnloadSeconds>(L"idleUnloadSeconds", kIdleSeconds),
    flagField<&Settings::didOnboard>(L"didOnboard"),
    choiceField<&Settings::textScript>(L"text.script", 3),
    choiceField<&Settings::textApostrophe>(L"text.apostrophe", 3),
    flagField<&Settings::textTrailingSpace>(L"text.trailingSpace"),
    flagField<&Settings::textSpokenBreaks>(L"text.spokenBreaks"),
    choiceField<&Settings::hotkeyMode>(L"hotkey.mode", 3),
    flagField<&Settings::cancelKey>(L"hotkey.cancel"),
    flagField<&Settings::sounds>(L"sounds"),
    flagField<&Settings::history>(L"history"),
    textField(L"vocabulary", &Settings::vocabulary, false, true),
    numberField<&Settings::liveAfterSeconds>(L"live.afterSeconds", kLiveSeconds),
    choiceField<&Settings::interfaceLanguage>(L"ui.language", 2),
    textField(L"model.hub", &Settings::modelHub, true),
    flagField<&Settings::keepCheckpoint>(L"model.keepCheckpoint"),
    numberField<&Settings::releaseTailMs>(L"hotkey.releaseTailMs", kReleaseTail),
};

// Reads the field from a default Settings, so the table and the Settings initializers share one
// default.
std::int64_t defaultNumber(const SettingField& field) { return field.number(Settings{}); }

// For live.afterSeconds, -1 gives the default, 0 stays 0 (off), and a positive value under
// kShortestLiveAfterSeconds is raised to it.
std::int64_t keptNumber(const SettingField& field, std::int64_t value) {
    const NumberRule& rule = field.rule;
    if (value < rule.lowest) return defaultNumber(field);
    // Only a rule that sets off lets that one value skip the clamp.
    if (rule.off && value == *rule.off) return value;
    return std::clamp(value, rule.min, rule.max);
}

// choice must lie in 0 to choices - 1, since words is indexed without a check; the callers ensure
// that.
std::wstring choiceText(const SettingField& field, int choice) {
    return field.words != nullptr ? std::wstring(field.words[choice]) : std::to_wstring(choice);
}

}  // namespace

std::span<const SettingField> settingFields() { return kFields; }

// Linear search; an unknown key gives nullptr.
const SettingField* findSettingField(const std::wstring& key) {
    for (const SettingField& field : kFields) {
        if (key == field.key) return &field;
    }
    return nullptr;
}

std::wstring fileValue(const SettingField& field, const Settings& s) {
    switch (field.kind) {
    case SettingKind::Unsigned:
    case SettingKind::Signed:
        return std::to_wstring(field.number(s));
    case SettingKind::Flag:
        return field.number(s) != 0 ? L"1" : L"0";
    case SettingKind::Choice: {
        const std::int64_t choice = field.number(s);
        // A stored choice out of range is written as choice 0, not as the default.
        return choiceText(field, choice >= 0 && choice < field.choices ? static_cast<int>(choice) : 0);
    }
    case SettingKind::Text:
        return oneLineValue(s.*field.text);
    }
    return {};
}

void readFileValue(const SettingField& field, const std::wstring& value, Settings& s) {
    switch (field.kind) {
    case SettingKind::Unsigned:
        // Text that does not parse leaves the member as it was.
        if (const auto number = parseUnsigned32(value)) field.setNumber(s, *number);
        return;
    case SettingKind::Signed:
        if (const auto number = parseSigned32(value)) field.setNumber(s, *number);
        return;
    case SettingKind::Flag:
        // Anything but exactly "1" reads as off.
        field.setNumber(s, value == L"1" ? 1 : 0);
        return;
    case SettingKind::Choice:
        for (int choice = 0; choice < field.choices; ++choice) {
            if (value == choiceText(field, choice)) {
                field.setNumber(s, choice);
                return;
            }
        }
        // Text that matches no choice sets the default choice.
        field.setNumber(s, defaultNumber(field));
        return;
    case SettingKind::Text:
        // Text is kept as written; repairValue handles an empty value afterwards.
        s.*field.text = value;
        return;
    }
}

void repairValue(const SettingField& field, Settings& s) {
    switch (field.kind) {
    case SettingKind::Unsigned:
    case SettingKind::Signed:
        field.setNumber(s, keptNumber(field, field.number(s)));
        return;
    case SettingKind::Text:
        // Flags and choices come out of the readers already in range, so only numbers and texts
        // need repair; only fields marked emptyIsDefault get their default text back, and others
        // may stay empty.
        if (field.emptyIsDefault && (s.*field.text).empty()) s.*field.text = Settings{}.*field.text;
        return;
    case SettingKind::Flag:
    case SettingKind::Choice:
        return;
    }
}

std::int64_t formNumber(const SettingField& field, const Settings& s) { return field.number(s); }

void readFormNumber(const SettingField& field, std::int64_t value, Settings& s) {
    switch (field.kind) {
    case SettingKind::Flag:
        field.setNumber(s, value != 0 ? 1 : 0);
        return;
    case SettingKind::Choice:
        // With three choices, a value of 3 or -1 becomes the default.
        field.setNumber(s, value >= 0 && value < field.choices ? value : defaultNumber(field));
        return;
    case SettingKind::Unsigned:
    case SettingKind::Signed:
        field.setNumber(s, keptNumber(field, value));
        return;
    // Text fields are read by readFormText instead.
    case SettingKind::Text:
        return;
    }
}

void readFormText(const SettingField& field, const std::wstring& value, Settings& s) {
    if (field.kind != SettingKind::Text) return;
    // List fields go through listFromField and others through oneLineValue; the repair then
    // restores the default when the result is empty.
    s.*field.text = field.list ? listFromField(value) : oneLineValue(value);
    repairValue(field, s);
}
