// INTERIM: the model handle kinds' start-up and end with their final names and
// signatures; the Direct3D layer replaces them. In software mode there are no
// model kinds to register.
#pragma once

int InitModelHandles();  // 0
int TermModelHandles();  // 0
