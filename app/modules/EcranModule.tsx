import type { Module } from '../donnees/types';

// Module screen (list, form, record sheet). Being built; the shell already routes here.
export function EcranModule({ module }: { module: Module }) {
  return (
    <section aria-label={module.nom}>
      <h2>{module.nom}</h2>
      <p>Cet écran est en cours de construction.</p>
    </section>
  );
}
