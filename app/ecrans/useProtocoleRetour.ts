// Back requests: the "Retour" buttons and the platform's back action both raise
// "vestra-back", which closes the topmost overlay, then the open form or drawer,
// then goes back in the history.
import { useCallback, useEffect, type MutableRefObject } from 'react';
import { traiterRetour, type EtatNavigation } from './navigation';
import type { FermeturesSurcouches } from './useSurcouches';

const emettre = (nom: string, annulable: boolean) => {
  const e = new Event(nom, { cancelable: annulable });
  window.dispatchEvent(e);
  return e.defaultPrevented;
};

const retour = () => {
  window.dispatchEvent(new Event('vestra-back'));
};

/** Handles back requests for the shell; answers the function that raises one. */
export function useProtocoleRetour(
  navRef: MutableRefObject<EtatNavigation>,
  majNav: (suivant: EtatNavigation | null) => void,
  fermetures: MutableRefObject<FermeturesSurcouches>,
): () => void {
  const traiterDemandeRetour = useCallback(() => {
    majNav(traiterRetour(navRef.current, { surcouches: fermetures.current, emettre }));
  }, [navRef, majNav, fermetures]);

  useEffect(() => {
    window.addEventListener('vestra-back', traiterDemandeRetour);
    return () => window.removeEventListener('vestra-back', traiterDemandeRetour);
  }, [traiterDemandeRetour]);

  // The platform's back action never leaves the application: it becomes a back request.
  useEffect(() => {
    if (location.href.includes('rejoindre-equipe')) return;
    history.replaceState({ vestra: 'base' }, '');
    history.pushState({ vestra: 'garde' }, '');
    const surRetour = () => {
      if (location.href.includes('rejoindre-equipe')) return;
      retour();
      history.pushState({ vestra: 'garde' }, '');
    };
    window.addEventListener('popstate', surRetour);
    return () => window.removeEventListener('popstate', surRetour);
  }, []);

  return retour;
}
