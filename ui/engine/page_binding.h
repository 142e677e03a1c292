// Binding an instance's dialog table: each control gets the setting item
// and the model feature of its keyword, once per instance, together with
// the user-interface buffers, cursors and brushes the pages draw with.
#pragma once

struct SettingsInstance;
struct DialogDescriptor;

// Binds every control of every row of the instance's table. The row
// (default: the first) only tells whether binding already happened: when
// any of its controls has a feature, nothing more is bound. Without a model
// image the items are bound and the features left null, so the next call
// binds again. Ends with the instance's changes cleared and an undo copy
// taken.
void PageBindControls(SettingsInstance* instance, DialogDescriptor* row);
