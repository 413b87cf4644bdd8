/*
 * Reads the user SID from this process's token, keeps a copy and its text form, and builds one
 * security descriptor whose DACL grants that user alone GENERIC_ALL and whose owner is that user.
 * The SECURITY_ATTRIBUTES point at that descriptor, which in turn points at the ACL, so a filled
 * UserSecurity holds pointers into itself and must stay where it was filled. ownedByUser compares
 * an existing object's owner with the stored SID.
 */
#include "transport/windows/windows_user_security.h"

#include <stdio.h>
#include <string.h>

namespace vcan {

namespace {

// "S-R-A-S1-S2-...", written here rather than with ConvertSidToStringSid, which allocates.
void formatSid(PSID sid, char* text, size_t capacity) {
  const SID_IDENTIFIER_AUTHORITY* authority = GetSidIdentifierAuthority(sid);
  unsigned long long value = 0;
  // The authority is six bytes, most significant first: bytes 0,0,0,0,0,5 give 5, so the text
  // starts "S-1-5".
  for (int i = 0; i < 6; ++i) value = (value << 8) | authority->Value[i];
  int length = snprintf(text, capacity, "S-1-%llu", value);
  const int count = *GetSidSubAuthorityCount(sid);
  // Appending stops once snprintf fails or the text fills `capacity`, so text + length never
  // points past the buffer; a long SID is cut short but stays terminated.
  for (int i = 0; i < count && length > 0 && static_cast<size_t>(length) < capacity; ++i) {
    length += snprintf(text + length, capacity - static_cast<size_t>(length), "-%lu",
                       static_cast<unsigned long>(*GetSidSubAuthority(sid, static_cast<DWORD>(i))));
  }
}

}  // namespace

bool loadUserSecurity(UserSecurity* security) {
  memset(security, 0, sizeof *security);
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  // Room for TOKEN_USER plus the largest SID, which the call stores after the structure; alignas
  // suits TOKEN_USER's pointer member.
  alignas(8) unsigned char buffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
  DWORD length = 0;
  const BOOL read = GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &length);
  CloseHandle(token);
  if (!read) return false;
  PSID user = reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid;
  // Copied out because `buffer` is a local whose SID dies with this call.
  if (!IsValidSid(user) || !CopySid(sizeof security->sid, security->sid, user)) return false;
  PSID sid = security->sid;
  formatSid(sid, security->sid_text, sizeof security->sid_text);

  // One entry: everything for this user. No entry for anybody else, so nobody else gets in.
  PACL acl = reinterpret_cast<PACL>(security->acl);
  if (!InitializeAcl(acl, sizeof security->acl, ACL_REVISION) ||
      !AddAccessAllowedAce(acl, ACL_REVISION, GENERIC_ALL, sid) ||
      !InitializeSecurityDescriptor(&security->descriptor, SECURITY_DESCRIPTOR_REVISION) ||
      !SetSecurityDescriptorDacl(&security->descriptor, TRUE, acl, FALSE) ||
      // The user, not the token's default owner (Administrators for an elevated program): the
      // owner is what tells our objects from another account's.
      !SetSecurityDescriptorOwner(&security->descriptor, sid, FALSE)) {
    return false;
  }
  security->attributes.nLength = sizeof security->attributes;
  security->attributes.lpSecurityDescriptor = &security->descriptor;
  security->attributes.bInheritHandle = FALSE;
  return true;
}

bool ownedByUser(HANDLE object, const UserSecurity& security) {
  // Enough for an owner-only descriptor; a larger one makes the call fail, and the object then
  // counts as not the user's.
  alignas(8) unsigned char buffer[512];
  DWORD needed = 0;
  if (!GetKernelObjectSecurity(object, OWNER_SECURITY_INFORMATION, buffer, sizeof buffer,
                               &needed)) {
    return false;
  }
  PSID owner = nullptr;
  BOOL defaulted = FALSE;
  if (!GetSecurityDescriptorOwner(buffer, &owner, &defaulted) || owner == nullptr) return false;
  // EqualSid takes a non-const PSID, hence the cast.
  return EqualSid(owner, const_cast<unsigned char*>(security.sid)) != 0;
}

}  // namespace vcan
