#pragma once

// The application's identity: the names its settings are kept under. No display name is set:
// the platform would add it to every window title ("Duplicate Catalog — Tolvane Desk"), while
// each window and message box carries exactly its own title.
void SetUpApplication();
