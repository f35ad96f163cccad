/*
 * A settings page with a box that turns movie conversion on and a two-choice size group that is
 * enabled only while the box is ticked. The stored values are read on init and written back only
 * in OnOK, except that ticking the box writes the caution setting at once.
 */
#include "app/dialogs/QBSettingPageMovieConvert.h"

#include "app/dialogs/DialogResources.h"
#include "app/dialogs/HelpFile.h"
#include "library/util/ModuleFolder.h"
#include "library/util/SettingNames.h"
#include "library/util/Settings.h"

CQBSettingPageMovieConvert::CQBSettingPageMovieConvert(HMODULE languageModule)
    : CQBSettingPage(IDD_QB_SETTING_MOVIE_CONVERT, languageModule, 267) {}

const CUiMessageMap& CQBSettingPageMovieConvert::GetMessageMap() const {
    static const CUiMessageMap map(&CQBSettingPage::GetMessageMap(), {
        UiOnCommand(IDC_QB_MOVIE_CONVERT, &CQBSettingPageMovieConvert::OnConvertClicked),
        UiOnCommand(IDC_QB_MOVIE_HELP, &CQBSettingPageMovieConvert::OnHelp),
    });
    return map;
}

BOOL CQBSettingPageMovieConvert::OnInitDialog() {
    ApplyTexts({{IDC_QB_MOVIE_GROUP, 250}, {IDC_QB_MOVIE_NOTE, 266}, {IDC_QB_MOVIE_CONVERT, 251},
                {IDC_QB_MOVIE_SIZE_0_NOTE, 253}, {IDC_QB_MOVIE_SIZE_1_NOTE, 255}, {IDC_QB_MOVIE_SIZE_0, 252},
                {IDC_QB_MOVIE_SIZE_1, 254}, {IDC_QB_MOVIE_HELP_NOTE, 256}, {IDC_QB_MOVIE_HELP, 257}});
    // The radio group is two buttons starting at SIZE_0, and the stored offset, 0 by default,
    // picks the one that is checked.
    SetRadioGroup(IDC_QB_MOVIE_SIZE_0, 2, ReadSettingOr(settings::kMovieConvertSize, 0));
    // A missing setting reads as 1, so conversion is on unless another value is stored.
    const bool convert = ReadSettingOr(settings::kMovieConvert, 1) == 1;
    SetChecked(IDC_QB_MOVIE_CONVERT, convert);
    EnableSizeChoice(convert);
    return TRUE;
}

// The size is saved as the offset of the checked button within the group, 0 or 1.
void CQBSettingPageMovieConvert::OnOK() {
    WriteSettingDword(settings::kMovieConvert, IsChecked(IDC_QB_MOVIE_CONVERT) ? 1 : 0);
    WriteSettingDword(settings::kMovieConvertSize, CheckedOffset(IDC_QB_MOVIE_SIZE_0, 2));
}

void CQBSettingPageMovieConvert::OnConvertClicked() {
    // The user has made the choice the caution dialog would ask for.
    WriteSettingDword(settings::kMovieConvertCaution, 1);
    EnableSizeChoice(IsChecked(IDC_QB_MOVIE_CONVERT));
}

void CQBSettingPageMovieConvert::OnHelp() {
    // A missing help file or viewer is reported in a message box over this page.
    CHelpFile(GetLanguageFolder(), LanguageModule()).ShowTopic(Hwnd(), L"htm/T0050Settings.htm#set001", Hwnd());
}

void CQBSettingPageMovieConvert::EnableSizeChoice(bool enabled) const {
    EnableItems({IDC_QB_MOVIE_SIZE_0_NOTE, IDC_QB_MOVIE_SIZE_1_NOTE, IDC_QB_MOVIE_SIZE_0, IDC_QB_MOVIE_SIZE_1},
                enabled);
}
