// What the list shows: the search, filter and sort context remembered per module, and
// the records that pass it, in order.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import type { Fiche, Module } from '../donnees/types';
import { vueMemorisee } from '../donnees/cacheTables';
import {
  ecrireContexteListe,
  filtrerFiches,
  lireContexteListe,
  normaliserRecherche,
  texteRecherche,
  trierFiches,
  type ContexteListe,
} from './liste';

export interface ListeAffichee {
  contexte: ContexteListe;
  /** Changes the context and remembers it for the next visit of the module. */
  majContexte: (partiel: Partial<ContexteListe>) => void;
  affichees: Fiche[];
}

export function useListeAffichee(module: Module, fiches: Fiche[] | null): ListeAffichee {
  const [contexte, setContexte] = useState<ContexteListe>(() => lireContexteListe(module));

  const majContexte = useCallback(
    (partiel: Partial<ContexteListe>) => {
      setContexte((p) => {
        const n = { ...p, ...partiel };
        ecrireContexteListe(module.id, n);
        return n;
      });
    },
    [module.id],
  );

  // The searchable text of every record is prepared once the list is on screen.
  useEffect(() => {
    if (!fiches) return;
    let i = 0;
    let minuterie = 0;
    const lot = () => {
      const fin = Math.min(fiches.length, i + 2000);
      for (; i < fin; i++) texteRecherche(fiches[i]);
      if (i < fiches.length) minuterie = window.setTimeout(lot, 0);
    };
    minuterie = window.setTimeout(lot, 50);
    return () => window.clearTimeout(minuterie);
  }, [fiches]);

  const triees = useMemo(
    () =>
      fiches
        ? vueMemorisee(fiches, `tri-${contexte.triColonne}-${contexte.triSens}`, () =>
            trierFiches(fiches, module, contexte.triColonne, contexte.triSens),
          )
        : [],
    [fiches, module, contexte.triColonne, contexte.triSens],
  );

  // Typing on at the end of the query only narrows the previous result.
  const precedent = useRef<{ source: Fiche[]; requete: string; filtre: string; resultat: Fiche[] } | null>(null);
  const affichees = useMemo(() => {
    const requete = normaliserRecherche(contexte.recherche).trim();
    const p = precedent.current;
    const base =
      p &&
      p.source === triees &&
      p.filtre === contexte.filtreStatut &&
      p.requete !== '' &&
      requete.startsWith(p.requete)
        ? p.resultat
        : triees;
    const resultat = filtrerFiches(base, contexte.recherche, contexte.filtreStatut);
    precedent.current = { source: triees, requete, filtre: contexte.filtreStatut, resultat };
    return resultat;
  }, [triees, contexte.recherche, contexte.filtreStatut]);

  return { contexte, majContexte, affichees };
}
