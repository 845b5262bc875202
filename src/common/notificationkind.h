#pragma once
// What an outcome told to the user is: news, or a failure (a red toast; a failed command's exit).

enum class NotificationKind { Information, Error };
