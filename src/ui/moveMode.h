// Move mode: the selected effect travels up and down the queue with the
// arrow keys, Home and End, shown highlighted under the move prompt.
#pragma once

struct effectHost;

// M on the main screen: needs two effects or more, else says why.
void startMove(effectHost* host);
void handleMoveKey(effectHost* host, int key);
