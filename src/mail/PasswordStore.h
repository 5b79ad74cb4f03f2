#pragma once

#include <QString>

#include "files/ProgramFolder.h"

namespace zavazo {

// Where the mail password lives: in the desktop's keyring, or, where no keyring answers (a
// machine without a desktop session), in a file of the program folder that only the user
// may read ("miCorreo.clave", mode 0600).
enum class PasswordPlace { Keyring, File };

// The account a password belongs to: user@server.
QString PasswordAccount(const QString& user, const QString& host);

// Stores `password`, in the keyring when one answers, else in the file; *place says where.
// False with the reason when neither took it.
bool StorePassword(const ProgramFolder& folder, const QString& account, const QString& password,
    PasswordPlace* place, QString* error);

// The stored password of `account` ("" when none), and where it was found.
QString ReadPassword(const ProgramFolder& folder, const QString& account, PasswordPlace* place);

// The stored password of the settings' user on their server; "" without a user.
QString StoredPassword(const ProgramFolder& folder, const QString& user, const QString& host);

// "en el llavero del escritorio" or "en el archivo ... (solo lo lee su usuario)": what the
// settings window says.
QString PasswordPlaceText(const ProgramFolder& folder, PasswordPlace place);

} // namespace zavazo
