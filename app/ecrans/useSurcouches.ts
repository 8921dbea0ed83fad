// Overlays drawn above the screens: the ones a back request or a lock must close
// first, and the content the shell shows above every screen.
import { useCallback, useRef, useState, type ReactNode } from 'react';
import type { Surcouche } from '../coquille/contexte';

export type FermeturesSurcouches = Partial<Record<Surcouche, () => void>>;

export function useSurcouches() {
  const fermetures = useRef<FermeturesSurcouches>({});
  const [surcouche, afficherSurcouche] = useState<ReactNode | null>(null);

  const signalerSurcouche = useCallback((genre: Surcouche, fermer?: () => void) => {
    const f = fermer ?? (() => {});
    fermetures.current = { ...fermetures.current, [genre]: f };
    return () => {
      if (fermetures.current[genre] === f) {
        const reste = { ...fermetures.current };
        delete reste[genre];
        fermetures.current = reste;
      }
    };
  }, []);

  // Nothing of the session may stay on top of the lock screen: overlays drawn
  // outside the frame (document viewer, dialogs) are closed with it.
  const fermerSurcouches = useCallback(() => {
    for (const fermer of Object.values(fermetures.current)) {
      try {
        fermer?.();
      } catch {
        /* an overlay that fails to close must not block the lock */
      }
    }
    fermetures.current = {};
    afficherSurcouche(null);
    window.dispatchEvent(new Event('vestra-verrouillage'));
  }, []);

  return { fermetures, surcouche, afficherSurcouche, signalerSurcouche, fermerSurcouches };
}
