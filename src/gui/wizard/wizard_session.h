#pragma once
// What one run of a wizard holds from its first page to its run page: the selection and its
// totals, the key and initial vector the job is handed, and for decryption the plan read from
// the containers. The choices themselves go straight into the current settings.
#include "core/config/app_state.h"
#include "core/container/file_list.h"
#include "core/crypto/secret_bytes.h"
#include "core/jobs/decryption.h"
#include "gui/base/gui_host.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vaultine::gui {

struct WizardSession {
    explicit WizardSession(WizardKind kind) : kind(kind) {}

    WizardKind kind;
    GuiHost host;                        // owned by the page in front
    FileList selection;                  // the items of page 1
    std::uint32_t files = 0;             // their number
    std::uint64_t bytes = 0;             // and total size
    SecretBytes key{};                   // the job's key, as entered on the key page
    std::array<std::uint8_t, 8> iv{};    // encryption: the initial vector of the key page
    std::vector<std::string> containers; // decryption: the containers page 1 goes on with
    std::optional<DecryptionPlan> plan;  // decryption: the chosen entries of page 2
};

} // namespace vaultine::gui
