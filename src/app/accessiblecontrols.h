#pragma once

// Makes the window's own controls known to screen readers as what they are: the progress bar
// with its text and value, and the unseen focus button as nothing to be seen.
void installAccessibleControls();
