// The Tessaly parser library: everything a program needs to read ASE (ASCII
// Scene Export) files. TASEFile::LoadFromFile builds the document; its
// blocks (scene, materials, objects, meshes, groups) are plain classes with
// public fields, and a failed load throws tessaly::EParseError with the
// message and the line.
#pragma once

#include "ase_model/ase_document.h"
