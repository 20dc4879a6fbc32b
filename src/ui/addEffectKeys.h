// The keys of the add-effect browser (modeAddEffect).
#pragma once

struct effectHost;

// A or Insert on the main screen: the browser opens where it was left.
void openAddEffect(effectHost* host);
void handleAddEffectKey(effectHost* host, int key);
