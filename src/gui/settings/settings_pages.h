#pragma once
// The settings pages with controls of their own beyond a page table: the algorithms and keys of
// "Encryption Settings", the login page of "View Login Password" and the key file page of "Key
// File". Each is made by the frame from its table (PageTable::make).
#include "gui/settings/settings_page.h"

namespace vaultine::gui {

SettingsPage* MakeAlgorithmsPage(const PageTable& table, QWidget* parent);
SettingsPage* MakeKeysPage(const PageTable& table, QWidget* parent);
SettingsPage* MakeLoginPage(const PageTable& table, QWidget* parent);
SettingsPage* MakeKeyFilePage(const PageTable& table, QWidget* parent);

// What the algorithms page's "Test Vectors" button does (its table's action).
void AlgorithmsAction(QWidget* page, const Settings& working, int action);
inline constexpr int kTestVectorsAction = 2972;

} // namespace vaultine::gui
