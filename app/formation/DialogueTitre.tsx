// The document dialog in its certificate layout: the same bars and actions as any A4
// document, showing the title's own page. Each opening starts in portrait.
import { useCallback, useLayoutEffect, useRef, useState } from 'react';
import { Bouton } from '../commun/ui/Bouton';
import { useDialogueModal } from '../commun/ui/useDialogueModal';
import { AutresOptionsPdf } from '../documents/AutresOptionsPdf';
import { EnteteApercu } from '../documents/EnteteApercu';
import { useEcranEtroit } from '../documents/useEcranEtroit';
import { useSuiviTaille } from '../documents/useSuiviTaille';
import { ChoixOrientation } from '../documents/ChoixOrientation';
import { echelleAjustee, pasZoom, pourcentage, tailleFeuille, type ModeZoom } from '../documents/apercu';
import { nomCourtOrientation, type Orientation } from '../documents/orientation';
import '../documents/documents.css';
import { enregistrerTitre, imprimerTitre, partagerTitre } from './actionsTitre';
import { MEDIAS_EDITEUR } from './medias';
import { htmlTitre, intituleTitre, type DonneesTitre } from './titre';

interface Props {
  titre: Omit<DonneesTitre, 'orientation'>;
  onFermer: () => void;
  /** Lets the shell's back action close the menu, then the dialog. */
  signalerRetour: (fermer: () => void) => () => void;
}

export function DialogueTitre({ titre, onFermer, signalerRetour }: Props) {
  const ref = useRef<HTMLDialogElement>(null);
  const zone = useRef<HTMLDivElement>(null);
  const [orientation, setOrientation] = useState<Orientation>('portrait');
  const [echelle, setEchelle] = useState(1);
  const [mode, setMode] = useState<ModeZoom>('width');
  const [plein, setPlein] = useState(false);
  const [statut, setStatut] = useState('');
  const [menu, setMenu] = useState(false);
  // On a phone the controls keep one row; the orientation, zoom and page fit go in a menu.
  const etroit = useEcranEtroit();
  const [reglages, setReglages] = useState(false);
  const donnees: DonneesTitre = { ...titre, orientation };
  const intitule = intituleTitre(donnees);
  const taille = tailleFeuille(orientation);

  const menuOuvert = useRef(menu || reglages);
  menuOuvert.current = menu || reglages;
  const fermer = useRef(onFermer);
  fermer.current = onFermer;
  const fermerOuMenu = useCallback(() => {
    if (menuOuvert.current) {
      setMenu(false);
      setReglages(false);
    } else fermer.current();
  }, []);

  useDialogueModal(ref, fermerOuMenu, signalerRetour);

  const ajuster = useCallback(() => {
    if (mode === 'manual' || !zone.current) return;
    const z = zone.current;
    const cible = echelleAjustee(mode, z.clientWidth, z.clientHeight, taille.l, taille.h, taille.h);
    setEchelle((e) => (Math.abs(e - cible) > 0.004 ? cible : e));
  }, [mode, taille.l, taille.h]);
  useLayoutEffect(() => {
    ajuster();
  }, [ajuster, plein]);
  useSuiviTaille(zone, ajuster);

  // The text of the last action started wins.
  const jeton = useRef(0);
  const lancer = async (preparation: string, travail: () => Promise<string>) => {
    const n = ++jeton.current;
    setMenu(false);
    setStatut(preparation);
    const message = await travail();
    if (n === jeton.current) setStatut(message);
  };
  const nomOrientation = nomCourtOrientation(orientation);

  const choixOrientation = (
    <ChoixOrientation
      compact
      nom="Orientation A4"
      valeur={orientation}
      onChange={(o) => {
        if (o === orientation) return;
        setOrientation(o);
        setMode('width');
      }}
    />
  );
  const zoomArriere = (
    <Bouton
      etiquette="Zoom arrière"
      onClick={() => {
        setMode('manual');
        setEchelle((e) => pasZoom(e, -1));
      }}
    >
      −
    </Bouton>
  );
  const zoomAffiche = (
    <span className="v-apercu__zoom" data-testid="zoom">
      {pourcentage(echelle)}
    </span>
  );
  const zoomAvant = (
    <Bouton
      etiquette="Zoom avant"
      onClick={() => {
        setMode('manual');
        setEchelle((e) => pasZoom(e, 1));
      }}
    >
      +
    </Bouton>
  );
  const largeur = (
    <Bouton title="Ajuster à la largeur" aria-pressed={mode === 'width'} onClick={() => setMode('width')}>
      Largeur
    </Bouton>
  );
  const pageEntiere = (
    <Bouton title="Ajuster à la page entière" aria-pressed={mode === 'page'} onClick={() => setMode('page')}>
      Page
    </Bouton>
  );
  const pleinEcran = <Bouton onClick={() => setPlein((p) => !p)}>{plein ? 'Réduire' : 'Plein écran'}</Bouton>;

  return (
    <dialog
      ref={ref}
      className={`v-apercu${plein ? ' v-apercu--plein' : ''}`}
      aria-label={`Visualiseur PDF A4 : ${intitule}`}
      aria-modal="true"
    >
      <div className="v-apercu__cadre">
        <EnteteApercu titre={intitule} onFermer={fermerOuMenu} />
        <div className={`v-apercu__outils${etroit ? ' v-apercu__outils--etroit' : ''}`}>
          {!etroit && choixOrientation}
          {!etroit && zoomArriere}
          {zoomAffiche}
          {!etroit && zoomAvant}
          {largeur}
          {!etroit && pageEntiere}
          {!etroit && pleinEcran}
          <Bouton disabled>Préc.</Bouton>
          <span className="v-apercu__page">Page 1 sur 1</span>
          <Bouton disabled>Suiv.</Bouton>
          {etroit && (
            <Bouton
              etiquette="Autres réglages d'affichage"
              aria-haspopup="true"
              aria-expanded={reglages}
              onClick={() => setReglages((r) => !r)}
            >
              ⋮
            </Bouton>
          )}
          {etroit && reglages && (
            <div className="v-apercu__reglages" role="group" aria-label="Réglages d'affichage">
              {choixOrientation}
              <div className="v-apercu__reglages-rangee">
                {zoomArriere}
                {zoomAvant}
                {pageEntiere}
                {pleinEcran}
              </div>
            </div>
          )}
        </div>
        <div className="v-apercu__zone" ref={zone} onPointerDown={() => setReglages(false)}>
          <div
            className="v-apercu__support"
            style={{ width: Math.ceil(taille.l * echelle), height: Math.ceil(taille.h * echelle) }}
          >
            <iframe
              className="f-titre-feuille"
              title={intitule}
              sandbox="allow-same-origin"
              srcDoc={htmlTitre(donnees, MEDIAS_EDITEUR)}
              style={{ width: taille.l, height: taille.h, transform: `scale(${echelle})` }}
            />
          </div>
        </div>
        <div className={`v-apercu__bas${etroit ? ' v-apercu__bas--etroit' : ''}`}>
          <p className="v-apercu__statut" role="status" aria-live="polite">
            {statut}
          </p>
          <Bouton
            variante="primaire"
            icone={etroit ? undefined : 'imprimer'}
            onClick={() => lancer(`Préparation de l'impression A4 ${nomOrientation}…`, () => imprimerTitre(donnees))}
          >
            Imprimer
          </Bouton>
          <Bouton
            onClick={() =>
              lancer(`Enregistrement du PDF A4 ${nomOrientation}…`, () => enregistrerTitre(donnees, false))
            }
          >
            Enregistrer PDF
          </Bouton>
          <Bouton onClick={() => lancer('Préparation du partage PDF…', () => partagerTitre(donnees))}>Partager</Bouton>
          <AutresOptionsPdf
            ouvert={menu}
            basculer={() => setMenu((m) => !m)}
            ouvrirExterne={() =>
              lancer(`Enregistrement du PDF A4 ${nomOrientation}…`, () => enregistrerTitre(donnees, true))
            }
          />
        </div>
      </div>
    </dialog>
  );
}
