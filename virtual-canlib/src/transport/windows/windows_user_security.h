// The bus's named objects belong to the user who runs the program: their security descriptor
// (ours, not the token's default DACL) admits that user alone, and an object of the bus's name
// that another account made is never used.
#ifndef VELMORA_VIRTUAL_CANLIB_WINDOWS_USER_SECURITY_H
#define VELMORA_VIRTUAL_CANLIB_WINDOWS_USER_SECURITY_H

#include <windows.h>

namespace vcan {

struct UserSecurity {
  alignas(8) unsigned char sid[SECURITY_MAX_SID_SIZE];
  char sid_text[200];  // "S-1-5-21-...", part of every object name
  alignas(8) unsigned char acl[256];
  SECURITY_DESCRIPTOR descriptor;
  SECURITY_ATTRIBUTES attributes;  // for Create*: the descriptor above, not inheritable
};

// Fills `security` for the user of this process's token; false when the token cannot be read.
bool loadUserSecurity(UserSecurity* security);

// True when `object`'s owner is the user `security` describes.
bool ownedByUser(HANDLE object, const UserSecurity& security);

}  // namespace vcan

#endif
