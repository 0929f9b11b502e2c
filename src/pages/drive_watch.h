#pragma once

// Whether the card page would list a removable drive now. Removable media
// mounted since the wizard started are given drive letters first, so a card
// put in while the insert-card page is open is seen.
bool RemovableDriveAvailable();
