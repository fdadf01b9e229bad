// The revision field: a writable 32-byte text that the build fills with the source revision.
#include "oxlin_kite/app/app.h"

#ifndef OX_REVISION
#define OX_REVISION "oxlinworks_revision____________"
#endif

namespace oxlin::kite {

namespace {
static_assert(sizeof(OX_REVISION) <= 32, "the revision field holds 31 characters");
char revision_field[32] = OX_REVISION;
} // namespace

char* App::revision_text() { return revision_field; }

} // namespace oxlin::kite
