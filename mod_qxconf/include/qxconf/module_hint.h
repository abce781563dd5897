/*
 * What a program that runs the server stand-in with this module tells the
 * stand-in of it (maAddModuleHint), so that the stand-in's messages about the
 * module's lines name the module: the prefix of its directives and the line
 * that loads it. One home for qxconf, the module's tests and the fuzz target.
 */
#ifndef QXCONF_MODULE_HINT_H
#define QXCONF_MODULE_HINT_H

inline constexpr const char *confDirectivePrefix = "QX.Conf.";
inline constexpr const char *confLoadLine = "LoadModule qxConfModule mod_qxconf";

#endif
