// The A4 document viewer: orientation, zoom, pages, print, save, share.
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from 'react';
import { Bouton } from '../commun/ui/Bouton';
import { useDialogueModal } from '../commun/ui/useDialogueModal';
import { AutresOptionsPdf } from './AutresOptionsPdf';
import { EnteteApercu } from './EnteteApercu';
import { useEcranEtroit } from './useEcranEtroit';
import { useSuiviTaille } from './useSuiviTaille';
import {
  actionExporterPdf,
  actionImprimer,
  actionPartagerPdf,
  messagePreparationImpression,
  messagePreparationPdf,
  type MessagesRepli,
} from './actions';
import { ChoixOrientation } from './ChoixOrientation';
import { FeuilleA4 } from './FeuilleA4';
import { echelleAjustee, pagesApercu, pasZoom, pourcentage, tailleFeuille, type ModeZoom } from './apercu';
import type { DocumentA4 } from './modele';
import type { Orientation, TypeDocument } from './orientation';
import './documents.css';

export interface ProprietesApercu {
  document: DocumentA4;
  typeDocument: TypeDocument;
  /** Name of the saved PDF for the orientation shown. */
  nomFichierPdf: (o: Orientation) => string;
  /** Name of the shared PDF. */
  nomFichierPartage?: (o: Orientation) => string;
  /** The opening screen stores the choice and rebuilds the document. */
  onOrientation: (o: Orientation) => void;
  onFermer: () => void;
  /** A share of the opening screen's own (for one record: its WhatsApp summary). */
  partager?: () => Promise<string | void> | string | void;
  /** Status text supplied by the opening screen. */
  statut?: string;
  messagesRepli?: MessagesRepli;
  /** Lets the shell's back action close the menu, then the viewer. */
  signalerRetour?: (fermer: () => void) => () => void;
}

export function DialogueApercu(props: ProprietesApercu) {
  const { document: doc, onOrientation, onFermer } = props;
  const ref = useRef<HTMLDialogElement>(null);
  const zone = useRef<HTMLDivElement>(null);
  const feuille = useRef<HTMLDivElement>(null);
  const [echelle, setEchelle] = useState(1);
  const [mode, setMode] = useState<ModeZoom>('width');
  const [plein, setPlein] = useState(false);
  const [pageIndex, setPageIndex] = useState(0);
  const [statut, setStatut] = useState('');
  const [menu, setMenu] = useState(false);
  const [affichage, setAffichage] = useState(false);
  const [hauteurContenu, setHauteurContenu] = useState(0);
  const etroit = useEcranEtroit();

  const pages = pagesApercu(doc);
  const index = Math.min(pageIndex, pages.length - 1);
  const taille = tailleFeuille(doc.orientation);

  // Back to the first page and the width fit when the document changes shape.
  useEffect(() => {
    setPageIndex(0);
    setMode('width');
  }, [doc.orientation, doc.titre]);

  const menuOuvert = useRef(menu || affichage);
  menuOuvert.current = menu || affichage;
  const fermer = useRef(onFermer);
  fermer.current = onFermer;
  const fermerOuMenu = useCallback(() => {
    if (menuOuvert.current) {
      setMenu(false);
      setAffichage(false);
    } else fermer.current();
  }, []);

  useDialogueModal(ref, fermerOuMenu, props.signalerRetour);

  const ajuster = useCallback(() => {
    if (mode === 'manual' || !zone.current) return;
    const z = zone.current;
    const contenu = feuille.current?.offsetHeight ?? taille.h;
    setHauteurContenu(contenu);
    const cible = echelleAjustee(mode, z.clientWidth, z.clientHeight, taille.l, contenu, taille.h);
    setEchelle((e) => (Math.abs(e - cible) > 0.004 ? cible : e));
  }, [mode, taille.l, taille.h]);

  useLayoutEffect(() => {
    ajuster();
  }, [ajuster, doc, index, plein]);
  useSuiviTaille(zone, ajuster);

  const zoomer = (sens: 1 | -1) => {
    setMode('manual');
    setEchelle((e) => pasZoom(e, sens));
  };

  // The text of the last action started wins.
  const jeton = useRef(0);
  const lancer = async (preparation: string, travail: () => Promise<string | void>) => {
    const n = ++jeton.current;
    setMenu(false);
    setAffichage(false);
    setStatut(preparation);
    const message = await travail();
    if (n === jeton.current) setStatut(message ?? '');
  };

  const imprimer = () => lancer(messagePreparationImpression(doc), () => actionImprimer(doc, props.messagesRepli));
  const enregistrer = (ouvrir: boolean) =>
    lancer(messagePreparationPdf(doc), () =>
      actionExporterPdf(doc, props.nomFichierPdf(doc.orientation), ouvrir, props.messagesRepli),
    );
  const partager = () => {
    if (props.partager) {
      const p = props.partager;
      return lancer('', async () => {
        try {
          return (await p()) ?? '';
        } catch {
          return 'Partage PDF impossible.';
        }
      });
    }
    return lancer('Préparation du partage PDF…', () =>
      actionPartagerPdf(doc, props.nomFichierPartage?.(doc.orientation), props.nomFichierPdf(doc.orientation)),
    );
  };

  const hauteurAffichee = Math.max(hauteurContenu, taille.h);
  const page = pages[index];
  const orientation = (
    <ChoixOrientation
      compact
      nom="Orientation A4"
      valeur={doc.orientation}
      onChange={(o) => {
        if (o !== doc.orientation) onOrientation(o);
      }}
    />
  );
  const zoomArriere = (
    <Bouton etiquette="Zoom arrière" onClick={() => zoomer(-1)}>
      −
    </Bouton>
  );
  const zoomAvant = (
    <Bouton etiquette="Zoom avant" onClick={() => zoomer(1)}>
      +
    </Bouton>
  );
  const zoomAffiche = (
    <span className="v-apercu__zoom" data-testid="zoom">
      {pourcentage(echelle)}
    </span>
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
      aria-label={`Visualiseur PDF A4 : ${doc.titre}`}
      aria-modal="true"
    >
      <div className="v-apercu__cadre">
        <EnteteApercu titre={doc.titre} onFermer={fermerOuMenu} />
        <div className={`v-apercu__outils${etroit ? ' v-apercu__outils--etroit' : ''}`}>
          {!etroit && orientation}
          {!etroit && zoomArriere}
          {!etroit && zoomAffiche}
          {!etroit && zoomAvant}
          {largeur}
          {etroit && zoomAffiche}
          {!etroit && pageEntiere}
          {!etroit && pleinEcran}
          <Bouton disabled={index === 0} onClick={() => setPageIndex(Math.max(0, index - 1))}>
            Préc.
          </Bouton>
          <span className="v-apercu__page" data-testid="page">
            Page {index + 1} sur {pages.length}
          </span>
          <Bouton
            disabled={index >= pages.length - 1}
            onClick={() => setPageIndex(Math.min(pages.length - 1, index + 1))}
          >
            Suiv.
          </Bouton>
          {etroit && (
            <Bouton
              etiquette="Autres réglages d'affichage"
              aria-haspopup="true"
              aria-expanded={affichage}
              onClick={() => setAffichage((a) => !a)}
            >
              ⋮
            </Bouton>
          )}
          {etroit && affichage && (
            <div className="v-apercu__reglages" role="group" aria-label="Réglages d'affichage">
              {orientation}
              <div className="v-apercu__reglages-rangee">
                {zoomArriere}
                {zoomAvant}
                {pageEntiere}
                {pleinEcran}
              </div>
            </div>
          )}
        </div>
        <div
          className="v-apercu__zone"
          ref={zone}
          onPointerDown={() => {
            setAffichage(false);
            setMenu(false);
          }}
        >
          <div
            className="v-apercu__support"
            style={{ width: Math.ceil(taille.l * echelle), height: Math.ceil(hauteurAffichee * echelle) }}
          >
            <FeuilleA4
              ref={feuille}
              document={doc}
              page={page}
              numero={index + 1}
              total={pages.length}
              echelle={echelle}
            />
          </div>
        </div>
        <div className={`v-apercu__bas${etroit ? ' v-apercu__bas--etroit' : ''}`}>
          <p className="v-apercu__statut" role="status" aria-live="polite">
            {statut || props.statut || ''}
          </p>
          <Bouton variante="primaire" icone={etroit ? undefined : 'imprimer'} onClick={imprimer}>
            Imprimer
          </Bouton>
          <Bouton onClick={() => enregistrer(false)}>Enregistrer PDF</Bouton>
          <Bouton onClick={partager}>Partager</Bouton>
          <AutresOptionsPdf ouvert={menu} basculer={() => setMenu((m) => !m)} ouvrirExterne={() => enregistrer(true)} />
        </div>
      </div>
    </dialog>
  );
}
