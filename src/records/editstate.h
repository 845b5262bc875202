#pragma once
// Record state of the examination form.
enum TEditState { esAdding = 0, esEditing = 1, esDeleted = 2 };
