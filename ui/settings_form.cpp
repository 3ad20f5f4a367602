/*
 * Turns the settings window's controls into values and back: it scales the control table's 96-DPI
 * units to a DPI, steps round the pages, builds the microphone combo's lines and warning, and
 * packs and unpacks the hotkey control's word. settingsFromForm is the path taken at "Saqlash": it
 * applies the hotkey and microphone itself, then passes the one-setting controls to
 * withFormValues, which looks up each key's field and lets that field read the value. Microphone
 * items and selections share one indexing: item 0 is the system default, item i + 1 is device i.
 */
#include "ui/settings_form.h"

#include "diag/encoding.h"
#include "diag/text_trim.h"
#include "model/model_output.h"
#include "settings/setting_fields.h"
#include "settings/settings_text.h"
#include "ui/interface_script.h"

Rect scaledControlRect(const SettingsControl& control, int dpi) {
    const int x = scaled(control.x, dpi);
    const int y = scaled(control.y, dpi);
    // Right and bottom are the scaled left and top plus the scaled width and height, so the size
    // rounds by itself and not through the far edge.
    return {x, y, x + scaled(control.width, dpi), y + scaled(control.height, dpi)};
}

Size settingsClientSize(int dpi) { return {scaled(kSettingsClient.width, dpi), scaled(kSettingsClient.height, dpi)}; }

Rect scaledRect(const Rect& units, int dpi) {
    return {scaled(units.left, dpi), scaled(units.top, dpi), scaled(units.right, dpi), scaled(units.bottom, dpi)};
}

// Going back adds kPageCount - 1 instead of subtracting 1, which keeps the sum non-negative for %:
// from page 0 backwards, (0 + 3) % 4 = 3.
int nextPage(int page, bool forward) { return (page + (forward ? 1 : kPageCount - 1)) % kPageCount; }

// The device's own name stays as Windows gives it; our tags follow the
// interface's language.
std::wstring microphoneItemText(const MicDevice& device) {
    std::wstring tags;
    switch (device.kind) {
    case MicKind::Loopback:
        tags += L"   [mikrofon emas!]";
        break;
    case MicKind::Headset:
        tags += L"   [sifat past]";
        break;
    case MicKind::Virtual:
        tags += L"   [virtual]";
        break;
    case MicKind::Normal:
        break;
    }
    if (device.isDefault) tags += L"   (standart)";
    // Only the tags go through shown(); the device name is appended as given.
    return device.name + shown(tags);
}

std::vector<std::wstring> microphoneItems(const std::vector<MicDevice>& devices) {
    std::vector<std::wstring> items{shown(kSystemDefaultMicItem)};
    for (const MicDevice& device : devices) items.push_back(microphoneItemText(device));
    return items;
}

int microphoneSelection(const std::vector<MicDevice>& devices, const std::wstring& deviceId) {
    // An empty saved id means the system default; an id matching no listed device also falls back
    // to item 0.
    if (deviceId.empty()) return 0;
    for (std::size_t i = 0; i < devices.size(); ++i) {
        if (devices[i].id == deviceId) return static_cast<int>(i) + 1;
    }
    return 0;
}

// A device selection warns about that device, and an index past the list gives no text. Selection
// 0 warns only when the default device is of a kind other than Normal, naming it first; -1 gives
// nothing.
std::wstring microphoneWarning(const std::vector<MicDevice>& devices, int selection) {
    if (selection > 0) {
        const auto index = static_cast<std::size_t>(selection - 1);
        return index < devices.size() ? shown(warningText(devices[index])) : std::wstring();
    }
    if (selection == 0) {
        for (const MicDevice& device : devices) {
            if (device.isDefault && device.kind != MicKind::Normal) {
                return shown(L"Tizim standarti: ") + device.name + L"\n" + shown(warningText(device));
            }
        }
    }
    return {};
}

std::uint16_t hotkeyControlValue(std::uint32_t vk, std::uint32_t modifiers) {
    std::uint8_t flags = 0;
    if (modifiers & kModifierControl) flags |= kHotkeyFlagControl;
    if (modifiers & kModifierAlt) flags |= kHotkeyFlagAlt;
    if (modifiers & kModifierShift) flags |= kHotkeyFlagShift;
    // Example: vk 0x44 with Control and Alt gives flags 0x2 | 0x4 = 0x6 and the value 0x0644. Only
    // vk's low byte is kept.
    return static_cast<std::uint16_t>((flags << 8) | (vk & 0xFF));
}

std::optional<HotkeyChoice> hotkeyFromControlValue(std::uint16_t value) {
    const std::uint32_t key = value & 0xFF;
    const std::uint32_t flags = value >> 8;
    std::uint32_t modifiers = 0;
    if (flags & kHotkeyFlagControl) modifiers |= kModifierControl;
    if (flags & kHotkeyFlagAlt) modifiers |= kModifierAlt;
    if (flags & kHotkeyFlagShift) modifiers |= kModifierShift;
    // Win has no flag in the control's word, so it never appears here; settingsFromForm adds it
    // from the box.
    if (key == 0 || modifiers == 0) return std::nullopt;
    return HotkeyChoice{key, modifiers};
}

FormOutcome settingsFromForm(const Settings& copy, const SettingsForm& form, const std::vector<MicDevice>& devices,
                             KeyNamer keyName) {
    FormOutcome outcome{copy, false};
    Settings& s = outcome.settings;
    // When the control's value has no key or no modifier, vk, modifiers and label keep the copy's
    // values and only hotkeyRejected is set.
    if (const auto hotkey = hotkeyFromControlValue(form.hotkey)) {
        s.vk = hotkey->vk;
        s.modifiers = hotkey->modifiers | (form.hotkeyWin ? kModifierWin : 0);
        s.label = keyName(hotkey->vk);
    } else {
        outcome.hotkeyRejected = true;
    }
    // The > 0 test is checked first; selection 0 or -1 clears the device id and name, which means
    // the system default.
    const auto device = static_cast<std::size_t>(form.micSelection - 1);
    if (form.micSelection > 0 && device < devices.size()) {
        s.deviceId = devices[device].id;
        s.deviceName = devices[device].name;
    } else {
        s.deviceId.clear();
        s.deviceName.clear();
    }
    // Runs after the hotkey and microphone are set; keys that name no known setting field are
    // skipped.
    s = withFormValues(s, form);
    return outcome;
}

Settings withFormValues(Settings copy, const SettingsForm& form) {
    for (const auto& [key, value] : form.numbers) {
        if (const SettingField* field = findSettingField(key)) readFormNumber(*field, value, copy);
    }
    for (const auto& [key, value] : form.texts) {
        if (const SettingField* field = findSettingField(key)) readFormText(*field, value, copy);
    }
    return copy;
}

std::int64_t formNumberFromText(const std::wstring& text, std::int64_t otherwise) {
    const std::optional<std::int32_t> number = parseSigned32(trimBlanks(text));
    // After trimming blanks, text that is no signed 32-bit number gives `otherwise`.
    return number ? *number : otherwise;
}

std::wstring modelImportFailureText(const ConvertOutcome& outcome) {
    const wchar_t* reason = L"Model yaroqsiz: fayllar to'liq yuklanmagan yoki whisper modeli emas.";
    switch (outcome.problem) {
    case ConvertProblem::OnlyPytorch:
        reason = L"Papkada faqat pytorch_model.bin bor. Vornika bu formatni o'qimaydi: uning o'rniga\n"
                 L"model.safetensors faylini (yoki barcha .safetensors qismlarini) yuklab oling.";
        break;
    case ConvertProblem::NoConfig:
        reason = L"Papkada config.json topilmadi. Hugging Face papkasidagi config.json, vocab.json\n"
                 L"va .safetensors fayllarini bitta papkaga yuklab oling.";
        break;
    case ConvertProblem::BadConfig: reason = L"Papkadagi config.json whisper modelining sozlamalari emas yoki buzilgan."; break;
    case ConvertProblem::NoWeights: reason = L"Papkada model.safetensors fayli topilmadi."; break;
    case ConvertProblem::BadVocabulary: reason = L"Papkadagi vocab.json fayli yo'q yoki buzilgan."; break;
    case ConvertProblem::NotWhisperFile: reason = L"Tanlangan fayl whisper modeli emas."; break;
    case ConvertProblem::UnsupportedFile:
        reason = L"F32 turidagi model fayllari ishlamaydi: f16 yoki q8_0 modelini tanlang.";
        break;
    case ConvertProblem::None: break;
    }
    // The write-failure exit code replaces whatever reason the problem gave; the tool's error,
    // converted from UTF-8, always follows as the detail.
    if (outcome.exitCode == kConvertCannotWrite) reason = L"Modelni yozib bo'lmadi. Diskda joy bormi?";
    return std::wstring(reason) + L"\n\nHozirgi model o'zgarmadi.\n\nTafsilot: " + fromUtf8(outcome.error);
}
