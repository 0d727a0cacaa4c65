// The message box's kinds, buttons and results as types, shared by the box and its test seam.
#pragma once

#include <QFlags>

// Kinds (the kind decides caption, icon and band colours).
enum class MsgKind : int {
    Warning = 0, // "Atentie !"
    Error = 1,   // "Eroare", beeps
    Info = 2,    // "Informatie"
    Confirm = 3, // "Confirmare"
};

// Buttons, combined with | into MsgButtons.
enum class MsgButton : int { Da = 1, Nu = 2, Ok = 4, Renunt = 8 };
Q_DECLARE_FLAGS(MsgButtons, MsgButton)
Q_DECLARE_OPERATORS_FOR_FLAGS(MsgButtons)

// Results of Mesaj (the values the box has always returned).
enum class MsgResult : int {
    Ok = 1,
    Renunt = 2, // also Esc, and no button at all
    Da = 6,
    Nu = 7,
};

// The short names every form uses; they are the typed values above.
inline constexpr MsgKind kMsgWarning = MsgKind::Warning;
inline constexpr MsgKind kMsgError = MsgKind::Error;
inline constexpr MsgKind kMsgInfo = MsgKind::Info;
inline constexpr MsgKind kMsgConfirm = MsgKind::Confirm;
inline constexpr MsgButton kBtnDa = MsgButton::Da;
inline constexpr MsgButton kBtnNu = MsgButton::Nu;
inline constexpr MsgButton kBtnOk = MsgButton::Ok;
inline constexpr MsgButton kBtnRenunt = MsgButton::Renunt;
inline constexpr MsgResult kResOk = MsgResult::Ok;
inline constexpr MsgResult kResRenunt = MsgResult::Renunt;
inline constexpr MsgResult kResDa = MsgResult::Da;
inline constexpr MsgResult kResNu = MsgResult::Nu;
