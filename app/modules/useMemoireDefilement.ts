// Scroll position of the list: remembered while the list scrolls and when another view
// opens, restored when the list shows again.
import { useCallback, useEffect, useLayoutEffect, useRef } from 'react';
import type { Fiche, Module } from '../donnees/types';
import { ecrireContexteListe, lireContexteListe, type ContexteListe } from './liste';

export interface MemoireDefilement {
  /** Remembers where the list is, when it is the view shown. */
  memoriser: () => void;
  /** The next showing of the list scrolls back to the remembered place. */
  restaurerAuRetour: () => void;
}

export function useMemoireDefilement(
  module: Module,
  listeAffichee: boolean,
  fiches: Fiche[] | null,
  contexte: ContexteListe,
  majContexte: (partiel: Partial<ContexteListe>) => void,
): MemoireDefilement {
  // Until the remembered place is restored once, the top of a list still loading is not a place to keep.
  const defilementRestaure = useRef(false);
  const restaurerApres = useRef(false);
  const contexteRef = useRef(contexte);
  contexteRef.current = contexte;
  const listeRef = useRef(listeAffichee);
  listeRef.current = listeAffichee;

  const memoriser = useCallback(() => {
    if (listeRef.current && defilementRestaure.current) majContexte({ scrollY: window.scrollY });
  }, [majContexte]);

  const restaurerAuRetour = useCallback(() => {
    restaurerApres.current = true;
  }, []);

  // Kept as the list scrolls without a render per frame; the screen's context takes it when a view opens.
  useEffect(() => {
    if (!listeAffichee) return;
    let image = 0;
    const surDefilement = () => {
      if (image) return;
      image = requestAnimationFrame(() => {
        image = 0;
        if (defilementRestaure.current)
          ecrireContexteListe(module.id, { ...contexteRef.current, scrollY: window.scrollY });
      });
    };
    window.addEventListener('scroll', surDefilement, { passive: true });
    return () => {
      if (image) cancelAnimationFrame(image);
      window.removeEventListener('scroll', surDefilement);
    };
  }, [listeAffichee, module.id]);

  // Back on the list (first load, or after a form or sheet): scroll to the remembered place.
  useLayoutEffect(() => {
    if (!listeAffichee || fiches === null) return;
    if (!defilementRestaure.current || restaurerApres.current) {
      restaurerApres.current = false;
      const y = lireContexteListe(module).scrollY;
      window.scrollTo(0, y);
      defilementRestaure.current = true;
    }
  }, [listeAffichee, fiches, module]);

  return { memoriser, restaurerAuRetour };
}
