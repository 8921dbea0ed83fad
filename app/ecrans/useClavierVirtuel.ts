// On-screen keyboard of small screens: while one is (or seems to be) up, the
// "vestra-kb-open" class hides the sticky bars.
import { useEffect } from 'react';
import { clavierOuvert, ouvreClavier } from './disposition';

export function useClavierVirtuel(): void {
  useEffect(() => {
    let minuterie: number | undefined;
    const evaluer = () => {
      const vv = window.visualViewport;
      const ouvert = clavierOuvert(
        window.innerWidth,
        ouvreClavier(document.activeElement),
        vv ? vv.height : window.innerHeight,
        window.innerHeight,
      );
      document.documentElement.classList.toggle('vestra-kb-open', ouvert);
    };
    // Focus moving from one field to the next passes through "no focus": wait a moment.
    const apresPerte = () => {
      window.clearTimeout(minuterie);
      minuterie = window.setTimeout(evaluer, 40);
    };
    document.addEventListener('focusin', evaluer);
    document.addEventListener('focusout', apresPerte);
    window.visualViewport?.addEventListener('resize', evaluer);
    window.addEventListener('resize', evaluer);
    return () => {
      window.clearTimeout(minuterie);
      document.removeEventListener('focusin', evaluer);
      document.removeEventListener('focusout', apresPerte);
      window.visualViewport?.removeEventListener('resize', evaluer);
      window.removeEventListener('resize', evaluer);
    };
  }, []);
}
